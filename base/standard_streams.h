// Descriptors 0, 1 and 2 are the standard streams whatever the program
// opens later: one that the caller left closed would otherwise be handed to
// the first file opened (the page store, the printer), and a message meant
// for standard error would be written into that file.
#pragma once

// Opens /dev/null on each of descriptors 0 to 2 that is closed. False when
// that cannot be done (no /dev/null): the program must not go on.
bool OpenStandardStreams();

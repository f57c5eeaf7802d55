/*
 * Defines the shared load records; at start no text is loaded.
 */
#include "document/document_state.h"

DocumentStateRec Document = {std::string(), 0, true};
TextSourceRec TextSource;

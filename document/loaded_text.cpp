#include "document/loaded_text.h"

#include "base/strings.h"
#include "ui/dos/dos_names.h"

LoadedText Document;

namespace {
constexpr std::size_t MaxDocumentName = 80;
}

LoadedText NamedText(const std::string &typed, DosForm dos) {
    LoadedText t;
    t.TypedName = typed;
    // An existing file's host path is the one the way through its DOS name
    // would lead back to, without the listing of every directory on it.
    t.Path = ExistingHostPath(typed);
    if (!t.Path.empty() && dos == DosForm::NotShown) return t;
    const std::string dosName = UpperCase(ShortPathName(typed));
    t.DocumentName = Cut(dosName, MaxDocumentName);
    if (!t.Path.empty()) return t;
    const std::string host = HostPathOf(dosName);
    t.Path = AbsolutePath(host.empty() ? typed : host);
    return t;
}

LoadedText StandardInputText() {
    LoadedText t;
    t.TypedName = t.DocumentName = "-";
    t.Path = "/dev/stdin";
    return t;
}

#include "document/loaded_text.h"

#include "base/strings.h"
#include "ui/dos/dos_names.h"

LoadedText Document;

namespace {
constexpr std::size_t MaxDocumentName = 80;
}

LoadedText NamedText(const std::string &typed) {
    LoadedText t;
    t.TypedName = typed;
    const std::string dosName = UpperCase(ShortPathName(typed));
    t.DocumentName = Cut(dosName, MaxDocumentName);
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

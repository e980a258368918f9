// Menu.dat: lines of "level;action;picture;caption" split by the field splitter the main
// window's menu reader uses, with the same field accesses.
#include "FuzzSupport.h"
#include "util/Splitters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    QStringList lines = fuzz::text(data, size).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    TTCL fields;
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        fields.Split(line, QStringLiteral(";"));
        (void)(fields.Field(1) == QStringLiteral("0"));
        (void)fields.Field(4);
        (void)fields.FieldAsInteger(3);
        (void)fields.Field(2);
        (void)fields.Field(-1);
    }
    TStringSplitter splitter;
    splitter.SetDelimiter(QStringLiteral(";"));
    splitter.SetText(fuzz::text(data, size));
    (void)splitter.GetText();
    return 0;
}

// The printout of a form from its layout: the input is a layout file, optionally followed by a
// line "----" and a document's text; the layout's print script is made and run onto pages.
#include "FuzzSupport.h"
#include "forms/FormLayout.h"
#include "print/PrintList.h"
#include "print/ScriptPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init(true);
    if (size > 65536) return 0;
    const auto [layoutText, document] = fuzz::split(fuzz::bytes(data, size));
    std::shared_ptr<const FormLayout> layout;
    try {
        layout = std::make_shared<const FormLayout>(
            FormLayout::parse(QString::fromUtf8(layoutText), QStringLiteral("fuzz.lay")));
    } catch (const LayoutError&) {
        return 0;
    }
    const QString text = document.isEmpty() ? QStringLiteral("1=12345678903\r\n12=NOWAK\r\n13=JAN\r\n")
                                            : FromWin1250(document);
    TScriptPrinter printer;
    printer.ScriptText = LayoutPrintScript(*layout, QStringLiteral("PIT-37"), text);
    printer.Run();
    return 0;
}

// XML templates and exports: the input is a template, optionally followed by a line "----" and
// a declaration's document text; the template is filled by the shipped PIT-37 mapping file,
// checked for characters XML cannot hold, written out, and the result checked offline as an
// export is.
#include "FuzzSupport.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlDom.h"
#include "xml/XmlExport.h"
#include "xml/XmlValidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    const QByteArray all = fuzz::bytes(data, size);
    const qsizetype cut = all.indexOf("\n----\n");
    const QByteArray templ = cut < 0 ? all : all.left(cut);
    const QString declaration = cut < 0 ? QStringLiteral("1=12345678903\r\n6=1\r\n515=DE\r\n12=NOWAK\r\n")
                                        : FromWin1250(all.mid(cut + 6));
    try {
        XmlDocument doc = XmlDocument::parse(templ, QStringLiteral("fuzz.xml"));
        XmlExport x(doc, declaration,
                    {{QStringLiteral("TFRMPIT_O"), declaration}, {QStringLiteral("TFRMPIT_D"), declaration}});
        const XmlNode naglowek = FindXmlNode(x.root(), QStringLiteral("Naglowek"));
        const DeclarationMapping* mapping = FindDeclarationMapping(QStringLiteral("TFRMPIT_37"));
        if (naglowek && mapping) mapping->Fill(x, naglowek);
        CheckXmlCharacters(x.root());
        const QByteArray out = doc.serialize();
        (void)CheckXmlOffline(out, QStringLiteral("fuzz.xml"), QStringLiteral("frmPit_37"),
                              XmlValidationOptions{});
    } catch (const XmlError&) {
    } catch (const XmlExportError&) {
    }
    return 0;
}

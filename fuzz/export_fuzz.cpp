// The export of every declaration through its shipped mapping file and template: the first
// byte chooses the declaration, the rest is its document text, optionally followed by a line
// "----" and the text of an attachment (its type also chosen by the first byte).
#include "FuzzSupport.h"
#include "forms/FormTypes.h"
#include "xml/DeclarationExport.h"
#include "xml/XmlDom.h"
#include "xml/XmlValidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size < 1 || size > 65536) return 0;
    static const QList<const DeclarationMapping*> mappings = AllDeclarationMappings();
    if (mappings.isEmpty()) return 0;
    const DeclarationMapping* mapping = mappings[data[0] % mappings.size()];
    const auto [document, attachment] = fuzz::split(fuzz::bytes(data + 1, size - 1));
    static const QStringList attachmentTypes = [] {
        QStringList out;
        for (const FormType& t : AllFormTypes())
            if (t.isAttachment()) out.append(t.typeCode());
        return out;
    }();
    QList<StoredAttachment> attachments;
    if (!attachment.isEmpty() && !attachmentTypes.isEmpty())
        attachments.append(
            {attachmentTypes[(data[0] / mappings.size()) % attachmentTypes.size()], FromWin1250(attachment)});
    try {
        const XmlExportResult r =
            ExportDeclarationXml(mapping->typeCode(), FromWin1250(document), attachments);
        if (r.produced)
            (void)CheckXmlOffline(r.xml, QStringLiteral("fuzz.xml"), r.componentName, XmlValidationOptions{});
    } catch (const XmlError&) {
    } catch (const XmlExportError&) {
    }
    return 0;
}

// The list of forms (formularze.dat): parsed; a list that parses is looked through as the
// program does (names, layouts of spouse copies, options, the data files a form falls back to).
#include "FuzzSupport.h"
#include "forms/FormTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size > 65536) return 0;
    QList<FormType> types;
    try {
        types = ParseFormTypes(fuzz::text(data, size), QStringLiteral("formularze.dat"));
    } catch (const FormTypesError&) {
        return 0;
    }
    for (const FormType& t : types) {
        (void)t.windowName();
        (void)t.layoutName();
        (void)t.displayName();
        (void)t.editorCaption();
        (void)t.option(u"opis");
        (void)t.hasOption(u"autoryzacja");
        (void)FormDataFileFallbacks(t.windowName() + QStringLiteral("_EXT_E.imp"));
        (void)FormTypeCaption(t.displayName());
    }
    return 0;
}

#include "core/settings/typedfields.h"

#include "platform/dialogs.h"
#include "state/kit/numtext.h"

#include <QLineEdit>

namespace core {

bool TakeTypedWholeNumber(QLineEdit *edit, int64_t least, int64_t most, int64_t &value)
{
    if (kit::TypedWholeNumber(edit->text(), least, most, value))
        return true;
    return platform::RefuseInput(edit, kit::NotAValidValue(edit->text(), kit::WholeRange(least, most)));
}

bool TakeTypedSingle(QLineEdit *edit, double &value)
{
    double typed = 0;
    if (kit::TypedFloat(edit->text(), typed) && kit::FitsSingle(typed)) {
        value = typed;
        return true;
    }
    return platform::RefuseInput(edit, kit::NotAValidValue(edit->text(), kit::SingleRange()));
}

bool TakeTypedNumber(QLineEdit *edit, double least, double most, const QString &range, double &value)
{
    double typed = 0;
    if (kit::TypedFloat(edit->text(), typed) && kit::FitsSingle(typed) && typed >= least && typed <= most) {
        value = typed;
        return true;
    }
    return platform::RefuseInput(edit, kit::NotAValidValue(edit->text(), range));
}

bool TakeUpperEnd(QLineEdit *upper, double lower, double value)
{
    if (value > lower)
        return true;
    return platform::RefuseInput(upper, kit::NotAValidValue(upper->text(), QStringLiteral("above ") + kit::FormatValue(lower)));
}

} // namespace core

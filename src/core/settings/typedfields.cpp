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

namespace {

// A typed number a float holds as its file keeps it (15 digits, which may round it up beyond).
bool fitsAsWritten(double typed)
{
    return kit::FitsSingle(kit::AsWritten(typed));
}

// The edit shows the value in use as the form gave it: its rounded text is not what was typed.
bool showsValue(const QLineEdit *edit, double value)
{
    return edit->text() == kit::FormatValue(value) && fitsAsWritten(value);
}

// A typed number a float holds, kept as typed (so also as its file writes it) or as the float.
bool takeSingle(QLineEdit *edit, double &value, bool asFloat)
{
    if (showsValue(edit, value))
        return true;
    double typed = 0;
    if (kit::TypedFloat(edit->text(), typed) && (asFloat ? kit::FitsSingle(typed) : fitsAsWritten(typed))) {
        value = asFloat ? kit::ToSingle(typed) : typed;
        return true;
    }
    return platform::RefuseInput(edit, kit::NotAValidValue(edit->text(), kit::SingleRange()));
}

} // namespace

bool TakeTypedSingle(QLineEdit *edit, double &value)
{
    return takeSingle(edit, value, false);
}

bool TakeTypedFloat(QLineEdit *edit, double &value)
{
    return takeSingle(edit, value, true);
}

bool TakeTypedNumber(QLineEdit *edit, double least, double most, const QString &range, double &value)
{
    if (showsValue(edit, value) && value >= least && value <= most)
        return true;
    double typed = 0;
    if (kit::TypedFloat(edit->text(), typed) && fitsAsWritten(typed) && typed >= least && typed <= most) {
        value = typed;
        return true;
    }
    return platform::RefuseInput(edit, kit::NotAValidValue(edit->text(), range));
}

bool TakeRangeInOrder(QLineEdit *lowerEdit, QLineEdit *upperEdit, double lower, double upper)
{
    if (upper > lower)
        return true;
    if (lowerEdit->isModified() && !upperEdit->isModified())
        return platform::RefuseInput(lowerEdit, kit::NotAValidValue(lowerEdit->text(), QStringLiteral("below ") + kit::FormatValue(upper)));
    return platform::RefuseInput(upperEdit, kit::NotAValidValue(upperEdit->text(), QStringLiteral("above ") + kit::FormatValue(lower)));
}

} // namespace core

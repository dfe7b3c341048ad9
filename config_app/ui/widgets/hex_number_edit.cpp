/*
 * Sizes both the validator and the placeholder by the byte count: 2 bytes allow an optional 0x
 * plus up to 4 hex digits and show 0x0000.
 */
#include "ui/widgets/hex_number_edit.h"

#include <QRegularExpressionValidator>

CHexNumberEdit::CHexNumberEdit(int bytes, QWidget* parent)
    : QLineEdit(parent)
{
    const QRegularExpression pattern(QStringLiteral("(0[xX])?[0-9A-Fa-f]{0,%1}").arg(bytes * 2));
    setValidator(new QRegularExpressionValidator(pattern, this));
    setPlaceholderText(QStringLiteral("0x") + QString(bytes * 2, QLatin1Char('0')));
}

/*
 * Gives each row of the property grid an editor matching the model's KindRole: a text line, combo
 * box, IP-validated line, masked or free hex line behind a 0x prefix, MAC mask, or spin box.
 * Limits come from MinRole and MaxRole through CPropertyGridModel::Limit. Edited text reaches the
 * model only when it differs. Styling marks categories, changed values and read-only values.
 * Button-kind cells are painted as push buttons, and the model toggles them on click.
 */
#include "ui/widgets/property_delegate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <climits>
#include <cmath>

#include "hub/events/module.h"
#include "models/module/property_grid_model.h"

namespace {

// The property id whose text editor hides its input.
constexpr int kPasswordId = 3;
// MAC byte count used when the model gives no positive maximum.
constexpr int kDefaultMacBytes = 8;
constexpr int kPrefixGap = 3; // pixels between "0x" and the digits

qint64 limitOf(const QModelIndex& index, int role)
{
    return CPropertyGridModel::Limit(index.data(role).toDouble());
}

// A length or byte count for an editor: 0 (none) to INT_MAX.
int countOf(const QModelIndex& index, int role)
{
    // Negative limits become 0 and large ones INT_MAX, so a count always fits an int.
    return static_cast<int>(std::clamp<qint64>(limitOf(index, role), 0, INT_MAX));
}

// "HH" per byte, with ":" between bytes for a MAC; "_" marks an empty place.
QString byteMask(int bytes, const QString& separator)
{
    // Example: 6 bytes with ":" give "HH:HH:HH:HH:HH:HH;_"; with no separator the pairs sit next
    // to each other.
    QStringList parts;
    for (int i = 0; i < bytes; ++i)
        parts << QStringLiteral("HH");
    return parts.join(separator) + QStringLiteral(";_");
}

QWidget* textEditor(const QModelIndex& index, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    const int max = countOf(index, CPropertyGridModel::MaxRole);
    // 0 means no length limit.
    if (max > 0)
        edit->setMaxLength(max);
    if (index.data(CPropertyGridModel::PropIdRole).toInt() == kPasswordId)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QWidget* hexEditor(const QModelIndex& index, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    const int bytes = countOf(index, CPropertyGridModel::MaxRole);
    // With a byte count the mask fixes two digits per byte; without one any number of hex digits
    // is accepted.
    if (bytes > 0)
        edit->setInputMask(byteMask(bytes, QString()));
    else
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), edit));
    // The 0x label is a child drawn over the edit's left side, and the text margin moves typed
    // digits past it.
    auto* prefix = new QLabel(QStringLiteral("0x"), edit);
    prefix->move(2, 0);
    prefix->setFixedHeight(edit->sizeHint().height());
    edit->setTextMargins(prefix->sizeHint().width() + kPrefixGap, 0, 0, 0);
    return edit;
}

QWidget* macEditor(const QModelIndex& index, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    const int bytes = countOf(index, CPropertyGridModel::MaxRole);
    edit->setInputMask(byteMask(bytes > 0 ? bytes : kDefaultMacBytes, QStringLiteral(":")));
    return edit;
}

QWidget* ipEditor(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // An octet is 0 to 255 without leading zeros; the pattern takes one to four of them, so a
    // partly typed address also matches.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}$").arg(octet)), edit));
    return edit;
}

QWidget* rangeEditor(const QModelIndex& index, QWidget* parent)
{
    const qint64 low = limitOf(index, CPropertyGridModel::MinRole);
    const qint64 high = limitOf(index, CPropertyGridModel::MaxRole);
    // Example: min 0 and max 4294967295 exceed the int range, so a line edit is used.
    if (std::min(low, high) < INT_MIN || std::max(low, high) > INT_MAX) {
        // Beyond a spin box's int range (a uint32 setting): digits, clamped by the model.
        auto* edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?\\d*")), edit));
        return edit;
    }
    auto* spin = new QSpinBox(parent);
    // Both limits 0 means no range was given, so the spin box takes any int; otherwise the bounds
    // are ordered, so swapped limits still work.
    if (low == 0 && high == 0)
        spin->setRange(INT_MIN, INT_MAX);
    else
        spin->setRange(static_cast<int>(std::min(low, high)), static_cast<int>(std::max(low, high)));
    return spin;
}

QWidget* optionEditor(const QModelIndex& index, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems(index.data(CPropertyGridModel::OptionsRole).toStringList());
    return box;
}

} // namespace

QWidget* CPropertyItemDelegate::CreateEditorFor(const QModelIndex& index, QWidget* parent)
{
    // Only the value column edits, and kinds not handled here, such as buttons and categories, get
    // no editor.
    if (index.column() != CPropertyGridModel::ColValue)
        return nullptr;
    switch (index.data(CPropertyGridModel::KindRole).toInt()) {
    case PROP_KIND_TEXT: return textEditor(index, parent);
    case PROP_KIND_OPTION: return optionEditor(index, parent);
    case PROP_KIND_IP: return ipEditor(parent);
    case PROP_KIND_HEX: return hexEditor(index, parent);
    case PROP_KIND_MAC: return macEditor(index, parent);
    case PROP_KIND_RANGE: return rangeEditor(index, parent);
    default: return nullptr;
    }
}

QWidget* CPropertyItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    QWidget* editor = CreateEditorFor(index, parent);
    // A filled background keeps the cell's painted text from showing through the editor.
    if (editor != nullptr)
        editor->setAutoFillBackground(true);
    return editor;
}

void CPropertyItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A combo value not in the list leaves no selection, and a value that is not an integer starts
    // a spin box at 0.
    const QString value = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(box->findText(value));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(value);
}

void CPropertyItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString value;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        value = box->currentText();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        value = QString::number(spin->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        value = edit->text();
    else
        return;
    // Unchanged text makes no setData call, so closing an editor without editing does not reach
    // the model.
    if (value != index.data(Qt::EditRole).toString())
        model->setData(index, value, Qt::EditRole);
}

void CPropertyItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A negative kind marks a category row.
    if (index.data(CPropertyGridModel::KindRole).toInt() < 0) {
        option->font.setBold(true); // category
        return;
    }
    // Changed and not saved yet: bold, in the link colour.
    if (index.data(CPropertyGridModel::ChangedRole).toBool()) {
        option->font.setBold(true);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
    }
    // The read-only colour is set last, so it wins over the changed colour on read-only values.
    if (index.column() == CPropertyGridModel::ColValue && index.data(CPropertyGridModel::ReadOnlyRole).toBool())
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
}

void CPropertyItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != CPropertyGridModel::ColValue
        || index.data(CPropertyGridModel::KindRole).toInt() != PROP_KIND_BUTTON) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    // The one-pixel inset keeps the button's edge inside the cell, and ButtonOnRole draws it
    // pressed.
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    button.state = QStyle::State_Enabled
        | (index.data(CPropertyGridModel::ButtonOnRole).toBool() ? QStyle::State_Sunken : QStyle::State_Raised);
    const QWidget* widget = option.widget;
    // Without a view widget the application style draws the button.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool CPropertyItemDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const bool buttonCell = index.column() == CPropertyGridModel::ColValue
        && index.data(CPropertyGridModel::KindRole).toInt() == PROP_KIND_BUTTON;
    // A mouse release on a button cell toggles it in the model, and the event counts as handled as
    // ToggleButton reports. A model of another type falls back to default handling.
    if (buttonCell && event->type() == QEvent::MouseButtonRelease) {
        if (auto* grid = qobject_cast<CPropertyGridModel*>(model))
            return grid->ToggleButton(index);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

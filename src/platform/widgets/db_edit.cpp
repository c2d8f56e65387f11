#include "platform/widgets/db_edit.h"

#include "platform/dataset/filter.h"
#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/data_grid_model.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/number_field_validator.h"
#include "platform/widgets/pending_edits.h"

#include <QKeyEvent>

namespace costrel::widgets {

namespace {

// The value typed text stands for, or an invalid QVariant when it does not read as the field's kind.
QVariant parseTyped(dataset::FieldKind kind, const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && kind != dataset::FieldKind::Text && kind != dataset::FieldKind::Memo)
        return QVariant(QMetaType(QMetaType::QString)); // null: blank
    bool ok = true;
    switch (kind) {
    case dataset::FieldKind::Integer: {
        qint64 v = trimmed.toLongLong(&ok);
        return ok ? QVariant::fromValue(v) : QVariant();
    }
    case dataset::FieldKind::Float: {
        double v = trimmed.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case dataset::FieldKind::Date: {
        QDate d = dataset::parseShortDate(trimmed);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case dataset::FieldKind::Logical: {
        QString u = trimmed.toUpper();
        if (u == u"T" || u == u"TRUE" || u == u"Y")
            return true;
        if (u == u"F" || u == u"FALSE" || u == u"N")
            return false;
        return {};
    }
    default:
        return text;
    }
}

} // namespace

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), link_([this] { load(); }, this)
{
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::finished);
}

void DBEdit::load()
{
    setEnabled(link_.active());
    // A text field takes no more characters than it can store, so Post never refuses typed text.
    dataset::TableComponent* t = link_.table();
    const int field = t && t->isOpen() ? t->fieldIndex(link_.dataField()) : -1;
    const bool isText = field >= 0 && t->fields().at(field).kind == dataset::FieldKind::Text;
    setMaxLength(isText && t->fields().at(field).width > 0 ? t->fields().at(field).width : 32767);
    // Nor more digits of a number than its field holds.
    const NumberFieldDigits digits = field >= 0 ? DigitsOf(t->fields().at(field)) : NumberFieldDigits{};
    const auto* numbers = qobject_cast<const NumberFieldValidator*>(validator());
    const bool same = numbers && numbers->digits().beforePoint == digits.beforePoint &&
                      numbers->digits().afterPoint == digits.afterPoint;
    if (digits.beforePoint > 0 && !same)
        setValidator(new NumberFieldValidator(digits, this));
    else if (digits.beforePoint == 0 && numbers)
        setValidator(nullptr);
    QString text = DataGridModel::defaultText(link_.value());
    if (text != this->text())
        setText(text);
}

void DBEdit::typed(const QString& text)
{
    dataset::TableComponent* t = link_.table();
    if (!t || !t->isOpen() || t->fieldIndex(link_.dataField()) < 0)
        return;
    dataset::FieldKind kind = t->fields().at(t->fieldIndex(link_.dataField())).kind;
    QVariant value = parseTyped(kind, text);
    if (!value.isValid())
        return;
    if (value.typeId() == QMetaType::QString && value.isNull())
        value = QVariant();
    link_.write(value);
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    dataset::TableComponent* t = link_.table();
    const bool newRecord = t && t->isOpen() && t->state() == dataset::TableComponent::State::Insert;
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (newRecord && plain && event->key() == Qt::Key_Escape) {
        try {
            t->cancel();
        } catch (const std::exception& error) {
            showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
        }
        load();
        selectAll();
        event->accept();
        return;
    }
    if (newRecord && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        try {
            t->postChanges();
        } catch (const std::exception& error) {
            if (!t->writeRefused()) {
                showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
                event->accept();
                return;
            }
            dropUnwritableChange(*t, error);
        }
        load();
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::finished()
{
    load();
}

} // namespace costrel::widgets

#include "platform/widgets/db_edit.h"

#include "platform/dataset/filter.h"
#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/data_grid_model.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/pending_edits.h"
#include "platform/widgets/record_edit.h"
#include "platform/widgets/typed_number.h"

#include <QKeyEvent>

#include <utility>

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
    // (Setting it puts the cursor at the end: set only when it changes, the cursor kept.)
    if (const int longest = isText && t->fields().at(field).width > 0 ? t->fields().at(field).width : 32767;
        longest != maxLength()) {
        const int cursor = cursorPosition();
        setMaxLength(longest);
        setCursorPosition(cursor);
    }
    QString text = DataGridModel::defaultText(link_.value());
    loaded_ = text;
    if (text == this->text())
        return;
    setText(text);
    // A value longer than the box is read from its start, also in a box that has the focus because
    // its page was shown. The user who enters the box with Tab has it selected whole, the cursor at
    // its end; a click puts the cursor where it was clicked.
    home(false);
}

void DBEdit::typed(const QString& text)
{
    dataset::TableComponent* t = link_.table();
    if (!t || !t->isOpen() || t->fieldIndex(link_.dataField()) < 0)
        return;
    const dataset::FieldInfo& info = t->fields().at(t->fieldIndex(link_.dataField()));
    QVariant value = parseTyped(info.kind, text);
    // A number is written only once it reads and fits whole; until then it waits for more keys.
    if (!value.isValid() || (!text.trimmed().isEmpty() && !refusal().isEmpty()))
        return;
    if (value.typeId() == QMetaType::QString && value.isNull())
        value = QVariant();
    if (!edited_) {
        before_ = link_.value();
        edited_ = true;
    }
    link_.write(value);
}

QString DBEdit::refusal() const
{
    dataset::TableComponent* t = link_.table();
    if (!t || !t->isOpen() || t->fieldIndex(link_.dataField()) < 0 || text().trimmed().isEmpty())
        return {};
    const dataset::FieldInfo& info = t->fields().at(t->fieldIndex(link_.dataField()));
    if (info.kind != dataset::FieldKind::Integer && info.kind != dataset::FieldKind::Float)
        return {};
    const QVariant value = parseTyped(info.kind, text());
    if (!value.isValid())
        return NotAValueRefusal(caption_, text(), info);
    if (refusesNegative_ && value.toDouble() < 0)
        return NegativeRefusal(caption_, text(), info);
    return NumberFitRefusal(caption_, text(), info, TypedIn::Box);
}

bool DBEdit::takeTyped()
{
    const QString why = refusal();
    const bool wrote = std::exchange(edited_, false);
    if (why.isEmpty())
        return true;
    // What the first keys wrote on the way to the refused text is taken back.
    if (wrote)
        runShowingFailure([&] { link_.write(before_); });
    load();
    selectAll();
    showMessage(why + QStringLiteral("\n\nThe value the box held is kept."), QStringLiteral("Error"),
                MessageIcon::Error);
    return false;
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
    // Esc drops the change of a stored record and lets it go, for another workstation to change; the
    // key goes on to the window (a dialog closes on it).
    if (t && t->isOpen() && t->state() == dataset::TableComponent::State::Edit && plain &&
        event->key() == Qt::Key_Escape) {
        edited_ = false;
        runShowingFailure([&] { t->cancel(); });
        load();
    }
    // The first key that changes the text starts the change of the record: it is locked and read as
    // stored, and the key goes to the stored value. A record another workstation is changing takes
    // no key.
    if (t && t->isOpen() && !t->isEditing() && !isReadOnly() && ChangesText(*event)) {
        if (!link_.beginEdit()) {
            load();
            event->accept();
            return;
        }
        // Changed by another workstation since it was shown: the key goes after the value as stored
        // (where the cursor stood means nothing in the new text). Otherwise what the box holds (a
        // selection, a cursor) stays as it is.
        if (DataGridModel::defaultText(link_.value()) != loaded_) {
            load();
            end(false);
        }
    }
    const bool enter = plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    if (enter && !takeTyped()) {
        event->accept();
        return;
    }
    if (newRecord && enter) {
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
    if (!takeTyped())
        return;
    load();
    // Left by the user, the box shows its value from the start again, as the other boxes do.
    if (!hasFocus())
        home(false);
}

} // namespace costrel::widgets

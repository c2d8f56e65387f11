/*
 * Opens an import's target table apart from the program's components and keeps two look-ups in
 * memory: the ids of every record in the file, and the record number of each live record by its
 * key. The constructor reads the whole file once. openRow or openNewRow then makes a record
 * current, its fields are filled through row() or setText, and postRow writes it. postRow also
 * adds the record's id and key to the look-ups so that later rows find it. finish flushes what the
 * exclusive mode gathered, and the destructor closes the table and reopens the components that
 * open() closed.
 */
#include "exchange/import_target.h"

#include "data/main_state.h"
#include "data/own_opens_released.h"
#include "data/update_stamp.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/os/work_aside.h"

#include <QFileInfo>

namespace costrel::exchange {

QString WithoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    // Only spaces are dropped; tabs and other blanks stay.
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

ImportTarget::Reading HoldingProgress(const std::function<bool(qint64 done, qint64 total)>& progress,
                                      qint64 done, qint64 rows)
{
    if (!progress)
        return {};
    // The wrapped call ignores the counts it is given and always reports done of rows, so the
    // import's progress stands still while a target is read or freed.
    return [progress, done, rows](qint64, qint64) { return progress(done, rows); };
}

ImportTarget::ImportTarget(data::MainState& state, dataset::TableComponent& component, const char* keyField,
                           const char* idField, const Reading& reading)
    : state_(state)
{
    try {
        open(component);
        idField_ = table_.field(idField);
        deletedField_ = table_.field("DELETEDX");
        // Without a key field no live look-up is built, so findLive always returns 0.
        keyField_ = keyField && *keyField ? table_.field(keyField) : -1;
        // The order matters: values[0] is the id, values[1] is DELETEDX, and values[2] is the key,
        // which is read only when keyField_ >= 0.
        std::vector<int> wanted{idField_, deletedField_};
        if (keyField_ >= 0)
            wanted.push_back(keyField_);
        std::vector<dbf::FieldValue> values;
        const int count = table_.recordCount();
        ids_.reserve(static_cast<size_t>(count) * 2);
        live_.reserve(count);
        for (int recno = 1; recno <= count; ++recno) {
            if (reading && recno % 1024 == 0)
                reading(recno, count); // runs to its end: the import has not begun
            table_.read(recno);
            table_.readValues(wanted, values);
            // Ids of deleted records are kept too, so a new id never repeats any id in the file.
            ids_.insert(values[0].integer);
            if (keyField_ < 0 || table_.isDeleted() || values[1].boolean)
                continue;
            keepFirst(live_, values[2].text, recno); // the first one found stays
        }
    } catch (...) {
        table_.close();
        otherOpens_.reset();
        reopenClosed();
        throw;
    }
}

void ImportTarget::open(dataset::TableComponent& component)
{
    dataset::Database* database = component.database();
    const QString folder = database->folder();
    const QString path = dbf::resolveTablePath(folder, component.tableName());
    // Each component on the same file is posted if it is editing, then closed and remembered for
    // reopenClosed, so that the exclusive open below can be tried.
    for (dataset::TableComponent* other : database->tables()) {
        if (!other->isOpen() || dbf::resolveTablePath(folder, other->tableName()) != path)
            continue;
        if (other->isEditing())
            other->post();
        other->close();
        closed_.push_back(other);
    }
    otherOpens_ = std::make_unique<data::OwnOpensReleased>(path);
    try {
        table_.open(folder, component.tableName(), dbf::OpenMode::Exclusive);
        table_.beginBatch();
    } catch (const dbf::DbfError& error) {
        // Another workstation has it open: shared, every record written as it is made.
        if (error.code() != dbf::ErrorCode::TableBusy)
            throw;
        table_.open(folder, component.tableName());
    }
}

ImportTarget::~ImportTarget()
{
    // Closing comes first, so the components reopened after it find the file free.
    table_.close();
    otherOpens_.reset();
    reopenClosed();
}

void ImportTarget::reopenClosed()
{
    // closed_ is emptied before reopening starts, so a later call reopens nothing again.
    for (dataset::TableComponent* other : std::exchange(closed_, {})) {
        try {
            // A failed reopen is swallowed: the remaining components still reopen, and the
            // destructor does not throw.
            other->open();
        } catch (const std::exception&) {
            // The main window's "Refresh" after the wizard opens every table again.
        }
    }
}

void ImportTarget::finish(const Reading& progress)
{
    // Only an exclusive open gathers appends; a shared open has written each record already.
    if (heldAlone())
        table_.flush();
    // The look-ups of a large table take a while to free.
    if (progress && ids_.size() >= 65536)
        RunBeside(progress, [&] {
            live_ = {};
            ids_ = {};
        });
}

void RunBeside(const ImportTarget::Reading& progress, const std::function<void()>& work)
{
    // The tick passes 0 and 0; a progress made by HoldingProgress ignores those counts and repeats
    // its held ones.
    os::runAside(work,
                 progress ? std::function<void()>([&progress] { progress(0, 0); }) : std::function<void()>());
}

QString ImportTarget::storedKey(const QString& key) const
{
    // With no key field the width is 0, so the stored key is always empty. With a width of 10,
    // "ABC-1234567" is kept as "ABC-123456" and "AB  " as "AB".
    const int width = keyField_ < 0 ? 0 : table_.fields().at(static_cast<size_t>(keyField_)).width;
    return WithoutTrailingBlanks(key.left(width));
}

int ImportTarget::findLive(const QString& key) const
{
    // Keys are compared after storedKey and exactly as to case, so "ab" does not find "AB".
    return live_.value(storedKey(key), 0);
}

bool ImportTarget::openRow(const QString& key)
{
    const int recno = findLive(key);
    if (recno == 0) {
        openNewRow();
        // The key is written as the look-up will hold it after postRow.
        table_.setText(keyField_, storedKey(key));
        return true;
    }
    table_.read(recno);
    isNew_ = false;
    // An existing record keeps its id and CREATION; only UPDATE changes here.
    currentId_ = table_.integer(idField_);
    table_.setNumber("UPDATE", stamp());
    return false;
}

void ImportTarget::openNewRow()
{
    table_.clearBuffer();
    isNew_ = true;
    // NewUniqueId is told to avoid every id in ids_, including those of deleted records and those
    // appended in this run.
    currentId_ = state_.Ids.NewUniqueId(table_.recordCount(),
                                        [this](data::RecordId id) { return ids_.count(id) > 0; });
    table_.setInteger(idField_, currentId_);
    table_.setInteger("ORGID", state_.OrganizationId);
    table_.setNumber("CREATION", 0);
    table_.setNumber("UPDATE", stamp());
    table_.setBoolean(deletedField_, false);
}

double ImportTarget::stamp() const
{
    // A rowStamp_ of 0 means no row stamp is set, so each record reads the clock.
    return rowStamp_ != 0 ? rowStamp_ : data::CurrentUpdateStamp(state_.NoDaylightSaving);
}

void ImportTarget::postRow()
{
    if (!isNew_) {
        // An existing record is rewritten in place; its key and id are already in the look-ups.
        table_.write();
        return;
    }
    const int recno = table_.append();
    ids_.insert(currentId_);
    // keepFirst leaves a key that is already live pointing at its older record.
    if (keyField_ >= 0)
        keepFirst(live_, table_.text(keyField_), recno);
    isNew_ = false;
}

int ImportTarget::fieldWidth(const char* field) const
{
    return table_.fields().at(static_cast<size_t>(table_.field(field))).width;
}

int RecordsOnDisk(const QString& tablePath)
{
    try {
        dbf::Table file;
        const QFileInfo info(tablePath);
        file.open(info.path(), info.fileName());
        return file.recordCount();
    } catch (const dbf::DbfError&) {
        // Any DbfError, such as a file that cannot be opened, reads as 0 records.
        return 0;
    }
}

void ImportTarget::setText(const char* field, const QString& text)
{
    const int index = table_.field(field);
    // The text is cut by characters to the field width: a 40-wide field keeps the first 40
    // characters of a 55-character text.
    table_.setText(index, text.left(table_.fields().at(static_cast<size_t>(index)).width));
}

} // namespace costrel::exchange

/*
 * Runs the editing states of TableComponent. edit, append and insert leave Browse for Edit or
 * Insert, post writes the pending values through table_ and returns to Browse, and cancel or
 * discardEdit drop them. Edit locks the current record and a successful post unlocks it. An Insert
 * post appends a record and places its number in rows_ at insertPos_. Calls that move or remove
 * rows run checkBrowseMode first, so an open edit is posted, or an untouched new row dropped,
 * before anything moves.
 */
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/table_caches.h"
#include "platform/dataset/table_component.h"
#include "platform/os/work_aside.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace costrel::dataset {

// With no rows at all this becomes an insert. Otherwise it locks the current record and keeps its
// number in lockedRecord_, which post and discardEdit later unlock.
void TableComponent::edit()
{
    requireOpen();
    ensureRows();
    if (isEditing())
        return;
    if (rows_.empty()) {
        insert();
        return;
    }
    requireCurrent();
    int recno = rows_[static_cast<size_t>(pos_)];
    table_.lockRecord(recno);
    lockedRecord_ = recno;
    table_.read(recno); // the values as stored now, not as last seen
    pending_.clear();
    state_ = State::Edit;
    runCalc(calcValues_);
    emit stateChanged();
    emit recordEdited(-1);
}

void TableComponent::append()
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    fireBefore();
    pending_.clear();
    startingValuesOnly_ = false;
    newRowStored_ = nullptr;
    newRowWrite_ = nullptr;
    // The new row goes after the last one: with 5 rows, insertPos_ is 5.
    insertPos_ = static_cast<int>(rows_.size());
    state_ = State::Insert;
    bof_ = eof_ = false;
    runCalc(calcValues_);
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

void TableComponent::insert()
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    fireBefore();
    pending_.clear();
    startingValuesOnly_ = false;
    newRowStored_ = nullptr;
    newRowWrite_ = nullptr;
    // The new row goes before the current one. A pos_ of -1, which deleteRecord leaves when it
    // removes the last row, clamps to 0.
    insertPos_ = std::clamp(pos_, 0, static_cast<int>(rows_.size()));
    state_ = State::Insert;
    bof_ = eof_ = false;
    runCalc(calcValues_);
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

void TableComponent::post()
{
    requireOpen();
    ensureRows();
    if (!isEditing())
        throw DataSetError(DataSetErrorCode::NotEditing, objectName().isEmpty() ? tableName_ : objectName());
    // Copies each pending value into the engine's buffer, converted by field kind. A null value
    // blanks the field whatever its kind.
    auto store = [this] {
        for (const auto& [field, value] : pending_) {
            if (value.isNull()) {
                table_.setBlank(field);
                continue;
            }
            switch (fields_.at(field).kind) {
            case FieldKind::Text:
            case FieldKind::Memo:
                table_.setText(field, value.toString());
                break;
            case FieldKind::Integer:
                table_.setInteger(field, value.toLongLong());
                break;
            case FieldKind::Float:
                table_.setNumber(field, value.toDouble());
                break;
            case FieldKind::Logical:
                table_.setBoolean(field, value.toBool());
                break;
            case FieldKind::Date:
                table_.setDate(field, value.toDate());
                break;
            case FieldKind::Binary:
                table_.setBytes(field, value.toByteArray());
                break;
            }
        }
    };
    // A failed write leaves the edit as it was, so nothing typed is lost.
    writeRefused_ = false;
    const bool newRow = state_ == State::Insert;
    // Clearing the buffer first makes every field not pending start blank. If the append throws,
    // writeRefused_ is set and the state stays Insert with pending_ intact.
    if (newRow) {
        int recno = 0;
        const auto write = [&] {
            table_.clearBuffer();
            store();
            try {
                recno = table_.append();
            } catch (...) {
                writeRefused_ = true;
                throw;
            }
        };
        // A wrapper that never calls write leaves recno at 0, which is reported as a logic error
        // rather than placing a row for record 0.
        if (newRowWrite_)
            newRowWrite_(write);
        else
            write();
        if (recno == 0)
            throw std::logic_error("the new row's write was not run");
        // Clamped again in case rows_ shrank since the insert began: an insertPos_ of 7 with 5
        // rows places the row at 5.
        int at = std::clamp(insertPos_, 0, static_cast<int>(rows_.size()));
        rows_.insert(rows_.begin() + at, recno);
        pos_ = at;
        dropCaches();
    } else {
        // converting tells a failed value conversion in store apart from a failed read or write.
        // Only the latter sets writeRefused_.
        bool converting = false;
        try {
            table_.read(lockedRecord_);
            converting = true;
            store();
            converting = false;
            table_.write();
        } catch (...) {
            writeRefused_ = !converting;
            // The engine's buffer holds the values not written: a cancel must show the record as stored.
            table_.clearBuffer();
            throw;
        }
        // The unlock comes only after a successful write, so a failed post keeps the record locked
        // while the edit stays open.
        table_.unlockRecord(lockedRecord_);
        lockedRecord_ = 0;
        // Only a locate cache on a field that was changed is dropped here; a new row drops every
        // cache.
        if (locateCache_ && pending_.count(locateCache_->field))
            locateCache_.reset();
    }
    pending_.clear();
    startingValuesOnly_ = false;
    newRowWrite_ = nullptr;
    state_ = State::Browse;
    // stale_ makes the next refresh rebuild the rows.
    stale_ = true;
    bof_ = eof_ = false;
    runCalc(calcValues_);
    emit stateChanged();
    emit rowsReset();
    // The callback is cleared before it runs, so it runs once even if it starts another insert.
    if (newRow && newRowStored_)
        std::exchange(newRowStored_, nullptr)();
}

// Sends no signals, leaving the caller to announce the change. It may be called in any state.
void TableComponent::discardEdit()
{
    if (lockedRecord_ != 0) {
        try {
            table_.unlockRecord(lockedRecord_);
        } catch (const std::exception&) {
            // The lock goes with the file handle anyway.
        }
        lockedRecord_ = 0;
    }
    pending_.clear();
    startingValuesOnly_ = false;
    newRowStored_ = nullptr;
    newRowWrite_ = nullptr;
    if (isEditing())
        state_ = State::Browse;
}

// In Edit this only drops the pending values and the lock. In Insert it also repositions on the
// current physical record between fireBefore and fireAfter.
void TableComponent::cancel()
{
    requireOpen();
    ensureRows();
    if (isEditing())
        emit aboutToCancel();
    if (state_ == State::Edit) {
        discardEdit();
        runCalc(calcValues_);
        emit stateChanged();
        emit recordEdited(-1);
        return;
    }
    if (state_ != State::Insert)
        return;
    fireBefore();
    discardEdit();
    repositionOn(physicalRecord(), pos_);
    runCalc(calcValues_);
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

// Has an effect only during Insert, like whenNewRowStored and storeNewRowThrough.
void TableComponent::keepAsStartingValues(NewRowLeft left)
{
    if (state_ != State::Insert)
        return;
    startingValuesOnly_ = true;
    leftWithStartingValues_ = left;
}

void TableComponent::whenNewRowStored(std::function<void()> then)
{
    if (state_ == State::Insert)
        newRowStored_ = std::move(then);
}

void TableComponent::storeNewRowThrough(NewRowWrite around)
{
    if (state_ == State::Insert)
        newRowWrite_ = std::move(around);
}

void TableComponent::postPending(bool dropUntouchedNewRow)
{
    // An untouched new row is dropped only when asked; otherwise it would be posted as an empty
    // record.
    if (state_ == State::Insert && !modified() && dropUntouchedNewRow) {
        discardEdit();
        repositionOn(physicalRecord(), pos_);
        runCalc(calcValues_);
        emit stateChanged();
        emit rowsReset();
        return;
    }
    // An edit with nothing pending is unlocked and closed without writing.
    if (state_ == State::Edit && pending_.empty()) {
        discardEdit();
        emit stateChanged();
        return;
    }
    post();
}

void TableComponent::postChanges()
{
    // An untouched new row is left open rather than posted empty.
    if (!isEditing() || (state_ == State::Insert && !modified()))
        return;
    postPending(false);
}

void TableComponent::checkBrowseMode()
{
    // Listeners hear of the change before the post. A failing post throws with the edit still
    // open.
    emit rowsAboutToChange();
    if (isEditing())
        postPending(true);
}

void TableComponent::deleteRecord()
{
    requireOpen();
    ensureRows();
    // Deleting an unposted new row just cancels it.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    requireCurrent();
    emit rowsAboutToChange();
    fireBefore();
    discardEdit();
    int recno = rows_[static_cast<size_t>(pos_)];
    table_.markDeleted(recno);
    // The rows follow our own delete; when it was the only change since they were built, a refresh
    // has nothing to rebuild for it.
    if (table_.lastOwnChangeCounter() == builtCounter_ + 1)
        builtCounter_ = table_.lastOwnChangeCounter();
    // After the erase pos_ is kept within the rows: with 3 rows and pos_ 2 it becomes 1, and
    // deleting the only row leaves -1 with bof and eof both set.
    rows_.erase(rows_.begin() + pos_);
    if (pos_ >= static_cast<int>(rows_.size()))
        pos_ = static_cast<int>(rows_.size()) - 1;
    bof_ = eof_ = rows_.empty();
    dropCaches();
    runCalc(calcValues_);
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

// Marks the records on another thread through os::runAside, passing its progress to between.
void TableComponent::deleteRecords(const std::vector<int>& recnos,
                                   const std::function<void(std::int64_t done, std::int64_t total)>& between)
{
    requireOpen();
    if (recnos.empty())
        return;
    checkBrowseMode();
    auto mark = [&] {
        const LentAside lent(*this);
        os::runAside([&](const os::AsideProgress& tell) { table_.markDeleted(recnos, tell); }, between);
    };
    if (rowsDeferred_) {
        // No rows read yet: they will be read without these.
        mark();
        return;
    }
    fireBefore();
    // The current record is taken before marking, so the position can follow it. If it was among
    // those deleted, repositionOn gets record 0.
    const int recno = physicalRecord();
    mark();
    if (table_.lastOwnChangeCounter() == builtCounter_ + 1)
        builtCounter_ = table_.lastOwnChangeCounter();
    // A sorted copy lets each row be checked with a binary search.
    std::vector<int> gone(recnos);
    std::sort(gone.begin(), gone.end());
    std::erase_if(rows_, [&](int r) { return std::binary_search(gone.begin(), gone.end(), r); });
    repositionOn(std::binary_search(gone.begin(), gone.end(), recno) ? 0 : recno, pos_);
    dropCaches();
    runCalc(calcValues_);
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

// The rows are rebuilt only if they are stale, changed outside, or the change counter or
// outside-write count differs from when they were built. updateRows is tried before a full
// rebuild.
void TableComponent::refresh()
{
    requireOpen();
    if (rowsDeferred_) {
        // Nothing read yet, so nothing to bring up to date; the rows will be read as they are then.
        table_.refresh();
        emit rowsReset();
        return;
    }
    checkBrowseMode();
    int recno = physicalRecord();
    int oldPosition = pos_;
    std::vector<int> shown;
    bool changedOutside = false;
    try {
        changedOutside = table_.refresh();
        cutNoticed_ = false;
        if (stale_ || changedOutside || table_.changeCounter() != builtCounter_ ||
            table_.outsideWrites() != builtOutside_) {
            bool wasBof = bof_;
            // The old rows are kept so a failed read can restore them.
            shown = rows_;
            if (!updateRows())
                rebuild();
            repositionOn(recno, oldPosition);
            // bof stays set when the view was at bof and is still on the first row.
            bof_ = bof_ || (wasBof && pos_ == 0);
        }
    } catch (...) {
        // A failure before the copy leaves shown empty, so the current rows_ are kept.
        keepRowsAfterFailedRead(shown.empty() ? rows_ : std::move(shown), recno, oldPosition);
        throw;
    }
    runCalc(calcValues_);
    emit rowsReset();
}

} // namespace costrel::dataset

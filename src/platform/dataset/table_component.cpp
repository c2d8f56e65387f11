#include "platform/dataset/table_component.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/database.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_caches.h"
#include "platform/dataset/table_record.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/own_opens.h"
#include "platform/os/work_aside.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace costrel::dataset {

FieldKind fieldKindOf(const dbf::FieldDef& field)
{
    switch (field.type) {
    case dbf::FieldType::Character:
        return FieldKind::Text;
    case dbf::FieldType::Numeric:
        return field.decimals == 0 ? FieldKind::Integer : FieldKind::Float;
    case dbf::FieldType::Logical:
        return FieldKind::Logical;
    case dbf::FieldType::Date:
        return FieldKind::Date;
    case dbf::FieldType::Memo:
        return FieldKind::Memo;
    case dbf::FieldType::Binary:
        return FieldKind::Binary;
    }
    return FieldKind::Text;
}

namespace {

// Rows named by a filter's list or a record source fewer than one in this many of the file are put
// in tag order by their own keys; more, and the tag's order of the whole file (kept once built) is
// cheaper.
constexpr size_t fewRowsShare = 16;

// Restores a flag or value when a handler throws.
template <typename T> class Restore {
public:
    Restore(T& target, T value) : target_(target), saved_(target) { target_ = value; }
    ~Restore() { target_ = saved_; }

private:
    T& target_;
    T saved_;
};

} // namespace

TableComponent::TableComponent(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    // A step that needs the file to itself closes the component, so that its rows and views follow,
    // and opens it again afterwards.
    dbf::setOwnOpenRelease(table_, {[this] { close(); }, [this] { open(); }});
}

TableComponent::~TableComponent()
{
    close();
    if (database_)
        database_->detach(this);
}

void TableComponent::setDatabase(Database* database)
{
    if (database_ == database)
        return;
    close();
    if (database_)
        database_->detach(this);
    database_ = database;
    if (database_)
        database_->attach(this);
}

void TableComponent::setTableName(const QString& tableName)
{
    close();
    tableName_ = tableName;
}

void TableComponent::setExclusive(bool exclusive)
{
    close();
    exclusive_ = exclusive;
}

void TableComponent::addCalculatedField(const QString& name, int width)
{
    close();
    calculatedDefs_.emplace_back(name, width);
}

TableComponent::LentAside::LentAside(TableComponent& table) : table_(table)
{
    Q_ASSERT_X(table.thread() == QThread::currentThread(), "TableComponent::LentAside",
               "a table is lent aside only by the thread that owns its component");
    Q_ASSERT_X(!table.isEditing(), "TableComponent::LentAside", "a table is lent aside with no edit pending");
    ++table_.lentAside_;
}

TableComponent::LentAside::~LentAside()
{
    --table_.lentAside_;
}

void TableComponent::requireNotLent() const
{
    Q_ASSERT_X(lentAside_ == 0, "TableComponent",
               "a component is used while its table is lent to work on another thread");
}

void TableComponent::requireOpen() const
{
    requireNotLent();
    if (!isOpen())
        throw DataSetError(DataSetErrorCode::NotOpen, objectName().isEmpty() ? tableName_ : objectName());
}

void TableComponent::requireCurrent() const
{
    requireOpen();
    ensureRows();
    if (pos_ < 0 || pos_ >= static_cast<int>(rows_.size()))
        throw DataSetError(DataSetErrorCode::NoRecord, objectName().isEmpty() ? tableName_ : objectName());
}

// ---- open and close ----

void TableComponent::open()
{
    if (isOpen())
        return;
    if (!database_)
        throw DataSetError(DataSetErrorCode::NoDatabase, tableName_);
    if (beforeOpen_) {
        beforeOpen_(*this);
        if (isOpen())
            return;
    }
    if (!database_->isConnected())
        database_->open();
    table_.open(database_->folder(), tableName_,
                exclusive_ ? dbf::OpenMode::Exclusive : dbf::OpenMode::Shared);
    try {
        std::vector<FieldInfo> infos;
        for (const dbf::FieldDef& def : table_.fields())
            infos.push_back({QString::fromStdString(def.name), fieldKindOf(def), def.width, def.decimals});
        tableFieldCount_ = static_cast<int>(infos.size());
        for (const auto& [calcName, width] : calculatedDefs_)
            infos.push_back({calcName, FieldKind::Text, width, 0});
        fields_ = FieldList(std::move(infos));
        calcValues_.assign(calculatedDefs_.size(), QString());
        compiledFilter_ = Filter::compile(filterText_, fields_);
        filterCompiled_ = true;
        if (!indexName_.isEmpty()) {
            auto it = std::find_if(table_.tags().begin(), table_.tags().end(), [&](const dbf::TagDef& tag) {
                return QString::fromStdString(tag.name).compare(indexName_, Qt::CaseInsensitive) == 0;
            });
            if (it == table_.tags().end())
                throw DataSetError(DataSetErrorCode::IndexNotFound, indexName_);
            indexName_ = QString::fromStdString(it->name);
        }
        masterFieldIndex_ = -1;
        if (masterSource_) {
            masterFieldIndex_ = fields_.indexOf(masterField_);
            if (masterFieldIndex_ < 0 || masterFieldIndex_ >= tableFieldCount_)
                throw DataSetError(DataSetErrorCode::FieldNotFound, masterField_);
        }
    } catch (...) {
        table_.close();
        fields_ = FieldList();
        throw;
    }
    state_ = State::Browse;
    // The rows are read when first asked for: a component that nothing shows or moves yet costs no
    // pass over its file.
    rows_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
    rowsDeferred_ = true;
    emit stateChanged();
    fireBefore();
    // The current record's calculated fields are worked out when first read, as the rows are read when
    // first asked for. A detail works them out now: its rows are read with them, and follow its master
    // from here on.
    if (masterSource_)
        runCalc(calcValues_);
    else
        calcPending_ = true;
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

void TableComponent::close()
{
    requireNotLent();
    if (!isOpen())
        return;
    emit rowsAboutToChange();
    discardEdit();
    // Rows of an order another program's write has made stale are not kept.
    const bool rowsHold = table_.outsideWrites() == builtOutside_;
    table_.close();
    if (rowsHold)
        parkRows();
    state_ = State::Inactive;
    rowsDeferred_ = false;
    calcPending_ = false;
    cutNoticed_ = false;
    rows_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
    dropCaches();
    fileKeys_.reset();      // the file may be replaced (pack, restore) before the next Open
    filterRecords_.reset(); // so may its record numbers; the filter alone still holds
    filterRecordsExactAt_.reset();
    filterRecordKeys_.reset();
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
}

// ---- rows ----

void TableComponent::buildDeferredRows() const
{
    // Only the row list is built here, as Open would have built it; no events.
    requireNotLent();
    auto* self = const_cast<TableComponent*>(this);
    self->rowsDeferred_ = false;
    self->readFileAside();
    self->rebuild();
    self->pos_ = rows_.empty() ? -1 : 0;
    self->bof_ = true;
    self->eof_ = rows_.empty();
}

void TableComponent::readFileAside()
{
    const std::function<void()>& between = RowReadsAside::between();
    const bool named = (filterRecords_ || recordSource_) && filtered_;
    if (!between || named || !largeFile())
        return;
    std::optional<QVariant> key;
    if (masterSource_) {
        key = masterKey();
        if (!key)
            return; // no rows to read
    }
    if (parked_ && parked_->fits(rowSettings(key), table_.changeCounter()))
        return;
    // The passes the rebuild below takes over the whole file, taken ahead by another open of the file
    // and handed over; the rebuild finds them done. The window handles events meanwhile, and their
    // handlers may read, refresh or rebuild this component (a master moved, a list refreshed): the
    // other thread touches nothing of it. An exclusive open leaves no other open: read in place.
    std::string tag = indexName_.toStdString();
    if (!tag.empty() && table_.hasOrder(tag)) {
        // The order is at hand. A detail seeks its range in it, by keys that an order taken from its
        // side file leaves there until a seek needs them: those are read aside too.
        if (masterSource_ && table_.mode() != dbf::OpenMode::Exclusive) {
            table_.readWaitingKeys(tag, between);
            if (!isOpen())
                return;
        }
        tag.clear();
    }
    const bool live = showsWholeFile() && !table_.hasLiveRecords();
    if (table_.mode() == dbf::OpenMode::Exclusive || (tag.empty() && !live))
        return;
    const QString path = table_.filePath();
    dbf::BuiltOrder built;
    try {
        os::runAside([&] { built = dbf::BuiltOrder::build(path, tag, live); }, between);
    } catch (const dbf::DbfError&) {
        return; // read in place by the rebuild, which tells what is wrong
    }
    if (isOpen())
        table_.takeOrder(std::move(built));
}

void TableComponent::rebuild()
{
    rows_.clear();
    dropCaches();
    table_.refresh();
    std::optional<QVariant> key;
    if (masterSource_) {
        key = masterKey();
        appliedMasterKey_ = key;
    }
    // Records named by a find or a record source are chosen by more than the file and the settings.
    const bool named = (filterRecords_ || recordSource_) && filtered_;
    RowSettings settings = rowSettings(key);
    // A new order of the records the rows held a moment ago needs no pass over the file to pick them.
    const std::optional<std::vector<int>> picked = named ? std::nullopt : takeParkedPicks(settings);
    if (!named && reuseParkedRows(settings)) {
        rowsBuilt(std::move(settings), true);
        return;
    }
    ++rowBuilds_;
    if (masterSource_ && !key) {
        rowsBuilt(std::move(settings), !named);
        return;
    }
    // The order and the live records the rows are picked from, when a pass over the file builds them.
    if (!named)
        readFileAside();
    if (named)
        pickNamedRows(key);
    else if (indexName_.isEmpty())
        pickRowsInFileOrder(key, picked);
    else
        pickRowsInTagOrder(key, picked);
    sortByOrderField();
    rowsBuilt(std::move(settings), !named);
}

bool TableComponent::inMasterRange(const std::optional<QVariant>& key) const
{
    return !key || keyMatches(masterFieldIndex_, *key, {});
}

bool TableComponent::showsRecordRead(const RecordAccess& record, const std::optional<QVariant>& key) const
{
    return !table_.isDeleted() && inMasterRange(key) && passes(record);
}

void TableComponent::pickNamedRows(const std::optional<QVariant>& key)
{
    // Either names every record the filter can pass; each is tested below, unless named as exactly
    // those passing at the counter the file still has.
    const TableRecord record(table_);
    const int count = table_.recordCount();
    std::vector<int> sourced;
    if (!filterRecords_) {
        sourced = recordSource_();
        std::sort(sourced.begin(), sourced.end());
        sourced.erase(std::unique(sourced.begin(), sourced.end()), sourced.end());
    }
    const std::vector<int>& named = filterRecords_ ? *filterRecords_ : sourced;
    const bool exact = filterRecords_ && !masterSource_ && filterRecordsExactAt_ &&
                       *filterRecordsExactAt_ == table_.changeCounter();
    for (int recno : named) {
        if (recno < 1 || recno > count)
            continue;
        if (!exact) {
            table_.read(recno);
            if (!showsRecordRead(record, key))
                continue;
        }
        rows_.push_back(recno);
    }
    orderNamedRows(exact, rows_.size() == named.size());
}

void TableComponent::pickRowsInFileOrder(const std::optional<QVariant>& key,
                                         const std::optional<std::vector<int>>& picked)
{
    if (showsWholeFile()) {
        rows_ = table_.liveRecords();
    } else if (picked) {
        rows_ = *picked; // in file order
        std::sort(rows_.begin(), rows_.end());
    } else if (std::optional<std::vector<int>> passed = filteredAside()) {
        rows_ = std::move(*passed);
    } else {
        const TableRecord record(table_);
        const int count = table_.recordCount();
        rows_.reserve(static_cast<size_t>(count));
        // Read in blocks: in place from the map, a large file costs a page fault every few records.
        table_.forEachRecord(1, count, [&] {
            if (showsRecordRead(record, key))
                rows_.push_back(table_.recno());
        });
    }
}

void TableComponent::pickRowsInTagOrder(const std::optional<QVariant>& key,
                                        const std::optional<std::vector<int>>& picked)
{
    const TableRecord record(table_);
    const std::string tagName = indexName_.toStdString();
    const dbf::TagDef* tag = nullptr;
    for (const dbf::TagDef& def : table_.tags())
        if (QString::fromStdString(def.name) == indexName_)
            tag = &def;
    const bool seekable =
        key && !key->isNull() && tag && !tag->descending &&
        QString::fromStdString(tag->expression).compare(masterField_, Qt::CaseInsensitive) == 0;
    if (seekable) {
        // A detail on its own index reads only its range.
        const std::vector<int> order = table_.order(tagName);
        const int start = table_.seek(tagName, *key);
        for (size_t i = start < 0 ? order.size() : static_cast<size_t>(start); i < order.size(); ++i) {
            table_.read(order[i]);
            if (!inMasterRange(key))
                break;
            if (!table_.isDeleted() && passes(record))
                rows_.push_back(order[i]);
        }
        return;
    }
    // Records are read in file order, in blocks; reading them in tag order would jump about the file
    // for every record.
    const int count = table_.recordCount();
    std::vector<char> visible(static_cast<size_t>(count) + 1, 0);
    if (showsWholeFile()) {
        for (int recno : table_.liveRecords())
            visible[static_cast<size_t>(recno)] = 1;
    } else if (picked) {
        for (int recno : *picked)
            if (recno > 0 && recno <= count)
                visible[static_cast<size_t>(recno)] = 1;
    } else if (const std::optional<std::vector<int>> passed = filteredAside()) {
        for (int recno : *passed)
            visible[static_cast<size_t>(recno)] = 1;
    } else {
        table_.forEachRecord(
            1, count, [&] { visible[static_cast<size_t>(table_.recno())] = showsRecordRead(record, key); });
    }
    rows_.reserve(static_cast<size_t>(count));
    // Not copied: nothing below changes the table's order.
    for (int recno : table_.order(tagName))
        if (recno > 0 && recno <= count && visible[static_cast<size_t>(recno)])
            rows_.push_back(recno);
}

void TableComponent::rowsBuilt(RowSettings settings, bool parkable)
{
    builtCounter_ = table_.changeCounter();
    builtOutside_ = table_.outsideWrites();
    stale_ = sourceChanged_ = false;
    builtWith_ = std::move(settings);
    rowsParkable_ = parkable;
}

void TableComponent::sortByOrderField()
{
    if (!indexName_.isEmpty() || orderField_.isEmpty() || rows_.size() < 2)
        return;
    const QByteArray name = orderField_.toLatin1();
    const int field = table_.field(std::string_view(name.constData(), static_cast<size_t>(name.size())));
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(rows_.size());
    for (int recno : rows_) {
        table_.read(recno);
        keyed.emplace_back(table_.number(field), recno);
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i)
        rows_[i] = keyed[i].second;
}

void TableComponent::setOrderField(const QString& field)
{
    if (field == orderField_)
        return;
    if (isOpen() && !field.isEmpty())
        (void)this->field(field); // throws for a field the table lacks
    if (!isOpen()) {
        orderField_ = field;
        return;
    }
    checkBrowseMode();
    fireBefore();
    orderField_ = field;
    applyViewChange(false);
}

bool TableComponent::passes(const RecordAccess& record) const
{
    if (!filtered_)
        return true;
    if (!filterCompiled_) {
        compiledFilter_ = Filter::compile(filterText_, fields_);
        filterCompiled_ = true;
    }
    return compiledFilter_.matches(record);
}

int TableComponent::positionOf(int recno, int near) const
{
    if (recno <= 0)
        return -1;
    const int count = static_cast<int>(rows_.size());
    // Usually the record is where it was, or a row away (a row posted or dropped before it).
    for (int at : {near, near - 1, near + 1})
        if (at >= 0 && at < count && rows_[static_cast<size_t>(at)] == recno)
            return at;
    // In the natural order rows are in record order, except rows posted since the last rebuild.
    if (indexName_.isEmpty() && orderField_.isEmpty() && !stale_) {
        auto it = std::lower_bound(rows_.begin(), rows_.end(), recno);
        return it != rows_.end() && *it == recno ? static_cast<int>(it - rows_.begin()) : -1;
    }
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void TableComponent::repositionOn(int recno, int fallbackPosition)
{
    const int found = positionOf(recno, fallbackPosition);
    if (found >= 0)
        pos_ = found;
    else
        pos_ = rows_.empty() ? -1 : std::clamp(fallbackPosition, 0, static_cast<int>(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
}

int TableComponent::recNo() const
{
    ensureRows();
    return state_ == State::Insert || pos_ < 0 ? 0 : pos_ + 1;
}

int TableComponent::physicalRecord() const
{
    ensureRows();
    if (state_ == State::Insert || pos_ < 0 || pos_ >= static_cast<int>(rows_.size()))
        return 0;
    return rows_[static_cast<size_t>(pos_)];
}

dbf::Table& TableComponent::engineTable()
{
    // Each component holds an engine table of its own, whose header counts the records as they were
    // when it last looked: another component's appends to the same file are beyond that count.
    requireNotLent();
    if (isOpen())
        table_.refresh();
    return table_;
}

int TableComponent::rowCount() const
{
    ensureRows();
    return static_cast<int>(rows_.size()) + (state_ == State::Insert ? 1 : 0);
}

int TableComponent::currentRow() const
{
    ensureRows();
    return state_ == State::Insert ? insertPos_ : pos_;
}

int TableComponent::rowOfRecord(int recno) const
{
    ensureRows();
    if (state_ == State::Insert && recno == 0)
        return insertPos_;
    const int position = positionOf(recno, pos_);
    if (position < 0)
        return -1;
    return state_ == State::Insert && position >= insertPos_ ? position + 1 : position;
}

int TableComponent::recordOfRow(int row) const
{
    ensureRows();
    if (row < 0 || row >= rowCount())
        return -1;
    if (state_ == State::Insert) {
        if (row == insertPos_)
            return 0;
        if (row > insertPos_)
            --row;
    }
    return row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : -1;
}

// ---- events and moves ----

void TableComponent::fireBefore()
{
    if (beforeScroll_)
        beforeScroll_(*this);
}

void TableComponent::fireAfter()
{
    if (afterScroll_)
        afterScroll_(*this);
}

void TableComponent::moveTo(int position)
{
    fireBefore();
    pos_ = position;
    bof_ = eof_ = false;
    runCalc(calcValues_);
    emit scrolled();
    fireAfter();
}

void TableComponent::first()
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    checkNotCut();
    if (rows_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    moveTo(0);
    bof_ = true;
}

void TableComponent::last()
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    checkNotCut();
    if (rows_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    moveTo(static_cast<int>(rows_.size()) - 1);
    eof_ = true;
}

void TableComponent::next()
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    checkNotCut();
    if (pos_ + 1 < static_cast<int>(rows_.size()))
        moveTo(pos_ + 1);
    else
        eof_ = true;
}

void TableComponent::prior()
{
    requireOpen();
    ensureRows();
    checkBrowseMode();
    checkNotCut();
    if (pos_ > 0)
        moveTo(pos_ - 1);
    else
        bof_ = true;
}

void TableComponent::moveToRow(int row)
{
    requireOpen();
    ensureRows();
    int recno = recordOfRow(row);
    if (recno < 0 || row == currentRow())
        return;
    checkBrowseMode();
    checkNotCut();
    recno = recordOfRow(row);
    if (recno < 0)
        return;
    const int position = positionOf(recno, row);
    if (position < 0)
        return;
    if (position != pos_)
        moveTo(position);
}

void TableComponent::applyViewChange(bool toFirst)
{
    // Rows not read yet are read once, for the new view.
    const bool deferred = rowsDeferred_;
    rowsDeferred_ = false;
    int recno = deferred ? 0 : physicalRecord();
    int oldPosition = pos_;
    std::vector<int> shown = rows_;
    // Kept as at a close: a view switched back to them (a find undone) takes them again while the file
    // is untouched, instead of reading it again.
    if (!deferred)
        parkRows();
    try {
        rebuild();
    } catch (...) {
        keepRowsAfterFailedRead(std::move(shown), recno, oldPosition);
        throw;
    }
    if (toFirst)
        repositionOn(0, 0);
    else
        repositionOn(recno, oldPosition);
    bof_ = toFirst || rows_.empty();
    runCalc(calcValues_);
    emit rowsReset();
    emit scrolled();
    fireAfter();
}

void TableComponent::keepRowsAfterFailedRead(std::vector<int> shown, int recno, int oldPosition)
{
    // Another program may have cut the file short: the rows it no longer holds go, the others stay.
    int inFile = 0;
    try {
        inFile = table_.recordsInFile();
    } catch (const std::exception&) {
        inFile = 0;
    }
    std::erase_if(shown, [inFile](int r) { return r > inFile; });
    rows_ = std::move(shown);
    rowsDeferred_ = false;
    stale_ = true;
    cutNoticed_ = inFile < table_.recordCount();
    dropCaches();
    repositionOn(recno, oldPosition);
    insertPos_ = std::clamp(insertPos_, 0, static_cast<int>(rows_.size()));
    emit rowsReset();
    emit scrolled();
}

void TableComponent::checkNotCut()
{
    if (!cutNoticed_)
        return;
    // Throws while the file is still short; a file grown back whole is read again.
    table_.refresh();
    cutNoticed_ = false;
    const int recno = physicalRecord();
    const int oldPosition = pos_;
    std::vector<int> shown = rows_;
    try {
        rebuild();
    } catch (...) {
        keepRowsAfterFailedRead(std::move(shown), recno, oldPosition);
        throw;
    }
    repositionOn(recno, oldPosition);
    emit rowsReset();
}

void TableComponent::setFilter(const QString& text)
{
    replaceFilter(text, std::nullopt);
}

void TableComponent::orderNamedRows(bool exact, bool everyNamed)
{
    if (indexName_.isEmpty() || rows_.size() < 2)
        return;
    const std::string tag = indexName_.toStdString();
    const int count = table_.recordCount();
    if (exact && everyNamed && filterRecordKeys_ &&
        filterRecordKeys_->tag.compare(indexName_, Qt::CaseInsensitive) == 0) {
        // Keyed by the pass that named them, from the records as they still are: none is read.
        rows_ = table_.inTagOrder(tag, rows_, filterRecordKeys_->keys);
    } else if (rows_.size() * fewRowsShare < static_cast<size_t>(count)) {
        // Tag order for a few rows (one estimate's items of a large file): sorted by their own keys,
        // not picked out of an order of the whole file that would be read for them.
        rows_ = table_.inTagOrder(tag, std::move(rows_));
    } else {
        // Tag order: the rows are picked out of the tag's order of the whole file.
        std::vector<char> visible(static_cast<size_t>(count) + 1, 0);
        for (int recno : rows_)
            visible[static_cast<size_t>(recno)] = 1;
        rows_.clear();
        for (int recno : table_.order(tag))
            if (recno > 0 && recno <= count && visible[static_cast<size_t>(recno)])
                rows_.push_back(recno);
    }
}

void TableComponent::setFilter(const QString& text, std::vector<int> records)
{
    replaceFilter(text, std::move(records));
}

void TableComponent::setFilter(const QString& text, std::vector<int> records, std::uint32_t counter)
{
    replaceFilter(text, std::move(records), counter);
}

void TableComponent::setFilter(const QString& text, std::vector<int> records, std::uint32_t counter,
                               RecordKeys keys)
{
    replaceFilter(text, std::move(records), counter, std::move(keys));
}

void TableComponent::replaceFilter(const QString& text, std::optional<std::vector<int>> records,
                                   std::optional<std::uint32_t> exactAt, std::optional<RecordKeys> keys)
{
    // A find names its records rising, as its pass met them: nothing to sort then. Keys in the order
    // the records were named no longer fit them sorted.
    if (records &&
        std::adjacent_find(records->begin(), records->end(), std::greater_equal<>()) != records->end()) {
        std::sort(records->begin(), records->end());
        records->erase(std::unique(records->begin(), records->end()), records->end());
        keys.reset();
    }
    if (!exactAt)
        keys.reset();
    if (!isOpen()) {
        parseFilter(text); // a syntax error shows now; the fields are checked at Open
        filterText_ = text;
        filterRecords_ = std::move(records);
        filterRecordsExactAt_ = exactAt;
        filterRecordKeys_ = std::move(keys);
        return;
    }
    // Records named exactly spare the compile until a record must be tested (after a change).
    std::optional<Filter> compiled;
    if (!exactAt)
        compiled = Filter::compile(text, fields_);
    auto take = [&] {
        filterText_ = text;
        filterRecords_ = std::move(records);
        filterRecordsExactAt_ = exactAt;
        filterRecordKeys_ = std::move(keys);
        filterCompiled_ = compiled.has_value();
        compiledFilter_ = compiled ? std::move(*compiled) : Filter();
    };
    if (!filtered_) {
        take();
        return;
    }
    checkBrowseMode();
    fireBefore();
    take();
    applyViewChange(true);
}

void TableComponent::setRecordSource(RecordSource source)
{
    recordSource_ = std::move(source);
    stale_ = sourceChanged_ = true;
}

void TableComponent::setFiltered(bool filtered)
{
    if (filtered_ == filtered)
        return;
    if (!isOpen()) {
        filtered_ = filtered;
        return;
    }
    checkBrowseMode();
    fireBefore();
    filtered_ = filtered;
    applyViewChange(true);
}

void TableComponent::setIndexName(const QString& tag)
{
    if (!isOpen()) {
        indexName_ = tag;
        return;
    }
    QString resolved;
    if (!tag.isEmpty()) {
        for (const dbf::TagDef& def : table_.tags())
            if (QString::fromStdString(def.name).compare(tag, Qt::CaseInsensitive) == 0)
                resolved = QString::fromStdString(def.name);
        if (resolved.isEmpty())
            throw DataSetError(DataSetErrorCode::IndexNotFound, tag);
    }
    if (resolved == indexName_)
        return;
    if (rowsDeferred_) {
        // No rows read yet, so none to put in order or move from: they will be read in this order.
        indexName_ = resolved;
        return;
    }
    checkBrowseMode();
    // Nothing has changed yet: a failure to read the new order leaves the view as it was.
    takeOrderBuiltAside(resolved);
    if (!isOpen()) {
        indexName_ = resolved;
        return;
    }
    fireBefore();
    indexName_ = resolved;
    applyViewChange(false);
}

void TableComponent::takeOrderBuiltAside(const QString& tag)
{
    const std::function<void()>& between = RowReadsAside::between();
    const std::string name = tag.toStdString();
    if (!between || name.empty() || table_.mode() == dbf::OpenMode::Exclusive || !largeFile() ||
        table_.hasOrder(name))
        return;
    // Another open of the file reads and sorts it, so that the rows shown meanwhile (a grid painting
    // them from this component's table) stay as they are until the order is handed over.
    const QString path = table_.filePath();
    // Live records this table holds already are not read again by the other open.
    const bool live = showsWholeFile() && !table_.hasLiveRecords();
    dbf::BuiltOrder built;
    os::runAside([&] { built = dbf::BuiltOrder::build(path, name, live); }, between);
    if (isOpen())
        table_.takeOrder(std::move(built));
}

bool TableComponent::largeFile() const
{
    // Below this many bytes of records a pass costs less than a thread, and one read takes them all
    // without a wait worth a thread either.
    constexpr std::int64_t smallest = std::int64_t(64) << 10;
    return std::int64_t(table_.recordCount()) * table_.recordLength() >= smallest;
}

void TableComponent::setMasterSource(DataSource* source, const QString& field)
{
    close();
    disconnect(masterScrolled_);
    disconnect(masterReset_);
    masterSource_ = source;
    masterField_ = field;
    if (source) {
        masterScrolled_ = connect(source, &DataSource::scrolled, this, [this] { followMaster(true); });
        masterReset_ = connect(source, &DataSource::rowsReset, this, [this] { followMaster(false); });
    }
}

std::optional<QVariant> TableComponent::masterKey() const
{
    TableComponent* master = masterSource_ ? masterSource_->dataSet() : nullptr;
    if (!master || !master->isOpen() || master->physicalRecord() == 0)
        return std::nullopt;
    int field = master->fieldIndex(masterField_);
    if (field < 0)
        return std::nullopt;
    return master->value(field);
}

namespace {

std::function<void(const std::exception&)>& followFailureReporter()
{
    static std::function<void(const std::exception&)> reporter;
    return reporter;
}

} // namespace

void TableComponent::setFollowFailureReporter(std::function<void(const std::exception&)> reporter)
{
    followFailureReporter() = std::move(reporter);
}

void TableComponent::followMaster(bool scrolled)
{
    try {
        masterChanged(scrolled);
    } catch (const std::exception& error) {
        if (followFailureReporter())
            followFailureReporter()(error);
        else
            std::fprintf(stderr, "%s\n", error.what());
    }
}

void TableComponent::masterChanged(bool scrolled)
{
    // Rows not read yet will be read for the master's record of that moment.
    if (!isOpen() || rowsDeferred_)
        return;
    std::optional<QVariant> key = masterKey();
    if (!scrolled && key == appliedMasterKey_)
        return;
    checkBrowseMode();
    fireBefore();
    applyViewChange(true);
}

// ---- fields ----

int TableComponent::fieldIndex(const QString& name) const
{
    return fields_.indexOf(name);
}

int TableComponent::field(const QString& name) const
{
    requireOpen();
    int index = fields_.indexOf(name);
    if (index < 0)
        throw DataSetError(
            DataSetErrorCode::FieldNotFound,
            QStringLiteral("%1 in %2").arg(name, objectName().isEmpty() ? tableName_ : objectName()));
    return index;
}

const QVariant* TableComponent::pendingFor(int field) const
{
    bool newRowShown = displayRecord_ == 0;
    if (displayRecord_ > 0 || (!isEditing() && !newRowShown))
        return nullptr;
    auto it = pending_.find(field);
    return it == pending_.end() ? nullptr : &it->second;
}

bool TableComponent::readsNewRow() const
{
    return displayRecord_ == 0 || (displayRecord_ < 0 && state_ == State::Insert);
}

int TableComponent::readRecord() const
{
    if (displayRecord_ > 0)
        return displayRecord_;
    requireCurrent();
    return rows_[static_cast<size_t>(pos_)];
}

void TableComponent::loadRecord(int recno) const
{
    requireNotLent();
    if (table_.recno() != recno)
        table_.read(recno);
}

QVariant TableComponent::value(int field) const
{
    requireOpen();
    if (field < 0 || field >= fields_.count())
        throw DataSetError(DataSetErrorCode::FieldNotFound, QString::number(field));
    if (field >= tableFieldCount_) {
        if (!calcTarget_)
            catchUpCalc();
        const std::vector<QString>& source = calcTarget_ ? *calcTarget_ : calcValues_;
        return source[static_cast<size_t>(field - tableFieldCount_)];
    }
    if (const QVariant* pending = pendingFor(field))
        return *pending;
    if (readsNewRow())
        return {};
    loadRecord(readRecord());
    if (table_.isBlank(field))
        return {};
    switch (fields_.at(field).kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        return table_.text(field);
    case FieldKind::Integer:
        return QVariant::fromValue<qint64>(table_.integer(field));
    case FieldKind::Float:
        return table_.number(field);
    case FieldKind::Logical:
        return table_.boolean(field);
    case FieldKind::Date:
        return table_.date(field);
    case FieldKind::Binary:
        return table_.bytes(field);
    }
    return {};
}

QVariant TableComponent::value(const QString& name) const
{
    return value(field(name));
}

bool TableComponent::isBlank(const QString& name) const
{
    QVariant v = value(field(name));
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QString TableComponent::text(const QString& name) const
{
    int index = field(name);
    QVariant v = value(index);
    if (v.isNull())
        return {};
    switch (fields_.at(index).kind) {
    case FieldKind::Date:
        return shortDateText(v.toDate());
    case FieldKind::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Binary:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

double TableComponent::number(const QString& name) const
{
    return value(field(name)).toDouble();
}

std::int64_t TableComponent::integer(const QString& name) const
{
    QVariant v = value(field(name));
    if (v.typeId() == QMetaType::Double)
        return static_cast<std::int64_t>(std::llround(v.toDouble()));
    return v.toLongLong();
}

bool TableComponent::boolean(const QString& name) const
{
    return value(field(name)).toBool();
}

QDate TableComponent::date(const QString& name) const
{
    return value(field(name)).toDate();
}

QByteArray TableComponent::bytes(const QString& name) const
{
    QVariant v = value(field(name));
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

void TableComponent::checkWritable(int field) const
{
    requireOpen();
    if (field >= tableFieldCount_) {
        if (!inCalc_)
            throw DataSetError(DataSetErrorCode::ReadOnlyField, fields_.at(field).name);
        return;
    }
    if (!isEditing())
        throw DataSetError(DataSetErrorCode::NotEditing,
                           QStringLiteral("%1.%2").arg(objectName().isEmpty() ? tableName_ : objectName(),
                                                       fields_.at(field).name));
}

void TableComponent::setValue(int field, const QVariant& value)
{
    if (field < 0 || field >= fields_.count())
        throw DataSetError(DataSetErrorCode::FieldNotFound, QString::number(field));
    checkWritable(field);
    const FieldInfo& info = fields_.at(field);
    if (field >= tableFieldCount_) {
        std::vector<QString>& target = calcTarget_ ? *calcTarget_ : calcValues_;
        target[static_cast<size_t>(field - tableFieldCount_)] = value.toString().left(info.width);
        return;
    }
    QVariant stored;
    if (!value.isNull()) {
        bool ok = true;
        switch (info.kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            stored = value.toString();
            break;
        case FieldKind::Integer:
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                stored = QVariant::fromValue<qint64>(std::llround(value.toDouble()));
            else
                stored = QVariant::fromValue<qint64>(value.toLongLong(&ok));
            break;
        case FieldKind::Float:
            stored = value.toDouble(&ok);
            break;
        case FieldKind::Logical:
            stored = value.toBool();
            break;
        case FieldKind::Date:
            stored = value.toDate();
            ok = value.toDate().isValid();
            break;
        case FieldKind::Binary:
            stored = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
            break;
        }
        if (!ok)
            throw DataSetError(DataSetErrorCode::WrongType,
                               QStringLiteral("%1 := %2").arg(info.name, value.toString()));
    }
    pending_[field] = stored;
    startingValuesOnly_ = false;
    runCalc(calcValues_);
    emit recordEdited(field);
}

void TableComponent::setValue(const QString& name, const QVariant& value)
{
    setValue(field(name), value);
}
void TableComponent::setBlank(const QString& name)
{
    setValue(field(name), QVariant());
}
void TableComponent::setText(const QString& name, const QString& text)
{
    setValue(field(name), text);
}
void TableComponent::setNumber(const QString& name, double value)
{
    setValue(field(name), value);
}
void TableComponent::setInteger(const QString& name, std::int64_t value)
{
    setValue(field(name), QVariant::fromValue<qint64>(value));
}
void TableComponent::setBoolean(const QString& name, bool value)
{
    setValue(field(name), value);
}
void TableComponent::setDate(const QString& name, const QDate& date)
{
    setValue(field(name), date.isValid() ? QVariant(date) : QVariant());
}
void TableComponent::setBytes(const QString& name, const QByteArray& bytes)
{
    setValue(field(name), bytes);
}

// ---- calculated fields and grid rows ----

void TableComponent::runCalc(std::vector<QString>& target)
{
    if (&target == &calcValues_)
        calcPending_ = false;
    std::fill(target.begin(), target.end(), QString());
    if (!onCalcFields_ || target.empty() || !isOpen())
        return;
    if (displayRecord_ < 0 && state_ != State::Insert && physicalRecord() == 0)
        return;
    Restore<bool> calc(inCalc_, true);
    Restore<std::vector<QString>*> into(calcTarget_, &target);
    onCalcFields_(*this);
}

void TableComponent::catchUpCalc() const
{
    if (calcPending_) {
        auto* self = const_cast<TableComponent*>(this);
        self->runCalc(self->calcValues_);
    }
}

void TableComponent::recalculate()
{
    if (!isOpen() || rowsDeferred_)
        return; // nothing shown yet: the fields are worked out when the rows are read
    calcPending_ = true;
    emit rowsReset();
}

std::vector<QVariant> TableComponent::rowValues(int row)
{
    std::vector<QVariant> values;
    int recno = recordOfRow(row);
    if (recno < 0)
        return values;
    values.resize(static_cast<size_t>(fields_.count()));
    if (row == currentRow()) {
        for (int f = 0; f < fields_.count(); ++f)
            values[static_cast<size_t>(f)] = value(f);
        return values;
    }
    Restore<int> shown(displayRecord_, recno);
    std::vector<QString> calc(calculatedDefs_.size());
    try {
        runCalc(calc);
    } catch (const std::exception&) {
        // A failing look-up leaves the calculated cells of that row empty; painting goes on.
        std::fill(calc.begin(), calc.end(), QString());
    }
    Restore<std::vector<QString>*> into(calcTarget_, &calc);
    for (int f = 0; f < fields_.count(); ++f)
        values[static_cast<size_t>(f)] = value(f);
    return values;
}

std::optional<TableComponent::RowOnDisk> TableComponent::rowOnDisk(int row) const
{
    const int recno = isOpen() ? recordOfRow(row) : -1;
    if (recno <= 0)
        return std::nullopt;
    const std::optional<dbf::Table::FileSpan> span = table_.recordOnDisk(recno);
    if (!span)
        return std::nullopt;
    return RowOnDisk{table_.filePath(), span->offset, span->length};
}

// ---- controls ----

void TableComponent::disableControls()
{
    ++controlsDisabled_;
}

void TableComponent::enableControls()
{
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ == 0)
        emit controlsEnabled();
}

} // namespace costrel::dataset

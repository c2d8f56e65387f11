/*
 * Maps each ProgramOptions member to the params.dbf field of the same name through a list of
 * member pointers, and moves values between the struct and the table's current record by their
 * type. The list is built once, and its order is what fieldNames() returns. read() loads every
 * binding from the first record. write() and writeEach() store a chosen subset inside one edit and
 * post, cancelling the edit when anything escapes. Names are matched without regard to case, and a
 * name with no binding throws FieldNotFound.
 */
#include "data/program_options.h"

#include "platform/dataset/dataset_error.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/field.h"
#include "platform/os/exception_text.h"

#include <cmath>
#include <variant>
#include <vector>

namespace costrel::data {

namespace {

using Member = std::variant<double ProgramOptions::*, int ProgramOptions::*, bool ProgramOptions::*,
                            QString ProgramOptions::*, QDate ProgramOptions::*>;

struct Binding {
    const char* name;
    Member member;
};

// Stringizes the member name, so the field name and the member pointer cannot disagree; a name
// that is not a ProgramOptions member stops the list from compiling.
#define COSTREL_OPTION(field)                                                                                \
    Binding                                                                                                  \
    {                                                                                                        \
#field, &ProgramOptions::field                                                                       \
    }

// A function-local static, so the list is built on the first call and shared by every later one.
const std::vector<Binding>& bindings()
{
    static const std::vector<Binding> list = {
        COSTREL_OPTION(CID),       COSTREL_OPTION(PID),      COSTREL_OPTION(PASSWORD),
        COSTREL_OPTION(COUNT1),    COSTREL_OPTION(COUNT2),   COSTREL_OPTION(PAPERSZ),
        COSTREL_OPTION(PAPERO),    COSTREL_OPTION(ORGID),    COSTREL_OPTION(RIDATE1),
        COSTREL_OPTION(PAGE),      COSTREL_OPTION(TAX),      COSTREL_OPTION(SUBTITLE1),
        COSTREL_OPTION(SUBTITLE2), COSTREL_OPTION(WOTITLE),  COSTREL_OPTION(RTS),
        COSTREL_OPTION(SSN),       COSTREL_OPTION(RTL),      COSTREL_OPTION(SLN),
        COSTREL_OPTION(SMT),       COSTREL_OPTION(SLT),      COSTREL_OPTION(PE),
        COSTREL_OPTION(SCA),       COSTREL_OPTION(SPPM),     COSTREL_OPTION(SPPL),
        COSTREL_OPTION(MYZIP5),    COSTREL_OPTION(MYZIP6),   COSTREL_OPTION(USEPOSTAL),
        COSTREL_OPTION(CBACK1),    COSTREL_OPTION(CBACK2),   COSTREL_OPTION(CEST1),
        COSTREL_OPTION(CEST2),     COSTREL_OPTION(CCUST1),   COSTREL_OPTION(CCUST2),
        COSTREL_OPTION(CPROJ1),    COSTREL_OPTION(CPROJ2),   COSTREL_OPTION(CPARTS1),
        COSTREL_OPTION(CPARTS2),   COSTREL_OPTION(CASSY1),   COSTREL_OPTION(CASSY2),
        COSTREL_OPTION(CLABOR1),   COSTREL_OPTION(CLABOR2),  COSTREL_OPTION(COTHER1),
        COSTREL_OPTION(COTHER2),   COSTREL_OPTION(CBID1),    COSTREL_OPTION(CBID2),
        COSTREL_OPTION(FOLDER),    COSTREL_OPTION(FILES),    COSTREL_OPTION(PF),
        COSTREL_OPTION(SF2),       COSTREL_OPTION(SF3),      COSTREL_OPTION(SF4),
        COSTREL_OPTION(SF5),       COSTREL_OPTION(SF6),      COSTREL_OPTION(IFIS),
        COSTREL_OPTION(BUDIR),     COSTREL_OPTION(RSDIR),    COSTREL_OPTION(SINGULAR),
        COSTREL_OPTION(ORGIDEXTS), COSTREL_OPTION(ECONSOLE), COSTREL_OPTION(BIDNOTYPE),
        COSTREL_OPTION(BIDNO),     COSTREL_OPTION(ESYNC),    COSTREL_OPTION(USERNAME),
        COSTREL_OPTION(UUID),
    };
    return list;
}

#undef COSTREL_OPTION

// A linear search compared without case, so "cid" finds CID; an unknown name throws instead of
// returning a missing binding.
const Binding& bindingFor(const QString& field)
{
    for (const Binding& binding : bindings())
        if (field.compare(QLatin1String(binding.name), Qt::CaseInsensitive) == 0)
            return binding;
    throw dataset::DataSetError(dataset::DataSetErrorCode::FieldNotFound,
                                QStringLiteral("params.dbf: ") + field);
}

void load(ProgramOptions& options, const Binding& binding, const dataset::TableComponent& table)
{
    const QString name = QLatin1String(binding.name);
    // The variant alternative chooses the accessor at compile time; int members take the integer
    // accessor's result narrowed by static_cast.
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(options.*member)>;
            if constexpr (std::is_same_v<T, double>)
                options.*member = table.number(name);
            else if constexpr (std::is_same_v<T, int>)
                options.*member = static_cast<int>(table.integer(name));
            else if constexpr (std::is_same_v<T, bool>)
                options.*member = table.boolean(name);
            else if constexpr (std::is_same_v<T, QString>)
                options.*member = table.text(name);
            else
                options.*member = table.date(name);
        },
        binding.member);
}

void store(const ProgramOptions& options, const Binding& binding, dataset::TableComponent& table)
{
    const QString name = QLatin1String(binding.name);
    // options is const here, so the member type comes out const-qualified, and remove_cvref_t is
    // needed for the is_same tests to match.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(options.*member)>;
            if constexpr (std::is_same_v<T, double>)
                table.setNumber(name, options.*member);
            else if constexpr (std::is_same_v<T, int>)
                table.setInteger(name, options.*member);
            else if constexpr (std::is_same_v<T, bool>)
                table.setBoolean(name, options.*member);
            else if constexpr (std::is_same_v<T, QString>)
                table.setText(name, options.*member);
            else
                table.setDate(name, options.*member);
        },
        binding.member);
}

// Throws when a number member's value does not fit its numeric field.
void requireNumberFits(const ProgramOptions& options, const Binding& binding,
                       const dataset::TableComponent& table, int index)
{
    // A field the table lacks (index -1) is not checked here; the store that follows meets it.
    if (index < 0)
        return;
    const dataset::FieldInfo& info = table.fields().at(index);
    // Only Integer and Float fields carry a width and decimals to test; other kinds return without
    // a check.
    if (info.kind != dataset::FieldKind::Integer && info.kind != dataset::FieldKind::Float)
        return;
    double value = 0;
    if (const auto* number = std::get_if<double ProgramOptions::*>(&binding.member))
        value = options.**number;
    else if (const auto* whole = std::get_if<int ProgramOptions::*>(&binding.member))
        value = options.**whole;
    else
        return;
    // The field is described as a dbf Numeric with the table's width and decimals, and the value
    // is tested against that. For a field of width 4 with 0 decimals the message reads "12345 does
    // not fit N(4,0)".
    const dbf::FieldDef def{info.name.toStdString(), dbf::FieldType::Numeric, info.width, info.decimals};
    if (!dbf::numberFits(def, value))
        throw dbf::DbfError(dbf::ErrorCode::ValueOutOfRange, QStringLiteral("%1 does not fit N(%2,%3)")
                                                                 .arg(QString::number(value, 'g', 17))
                                                                 .arg(info.width)
                                                                 .arg(info.decimals));
}

} // namespace

QStringList ProgramOptions::fieldNames()
{
    QStringList names;
    for (const Binding& binding : bindings())
        names << QLatin1String(binding.name);
    return names;
}

// first() runs before the emptiness test, so the cursor sits on the first record whenever there is
// one; an empty table gives the default struct.
ProgramOptions ProgramOptions::read(dataset::TableComponent& paramsTable)
{
    ProgramOptions options;
    paramsTable.first();
    if (paramsTable.isEmpty())
        return options;
    for (const Binding& binding : bindings())
        load(options, binding, paramsTable);
    return options;
}

void ProgramOptions::write(dataset::TableComponent& paramsTable, const QStringList& fields) const
{
    // All names are resolved before the edit begins, so an unknown name throws with the record
    // untouched and no edit to cancel.
    std::vector<const Binding*> chosen;
    for (const QString& field : fields)
        chosen.push_back(&bindingFor(field));
    paramsTable.first();
    paramsTable.edit(); // opens a new row on an empty table
    // A failure in any store or in the post cancels the edit before rethrowing, which leaves the
    // record as it was stored.
    try {
        for (const Binding* binding : chosen)
            store(*this, *binding, paramsTable);
        paramsTable.post();
    } catch (...) {
        paramsTable.cancel();
        throw;
    }
}

QStringList ProgramOptions::writeEach(dataset::TableComponent& paramsTable, const QStringList& fields) const
{
    QStringList notStored;
    paramsTable.first();
    paramsTable.edit(); // opens a new row on an empty table
    try {
        // Each field is tried on its own: a failure is caught and noted as "NAME: reason", and the
        // loop moves on, so one bad value does not keep the rest from the single post.
        for (const QString& field : fields) {
            try {
                const Binding& binding = bindingFor(field);
                // A text member bound to a Text field is first cut to the field's width: a
                // 120-character WOTITLE in a width-100 field keeps its first 100 characters.
                const auto* text = std::get_if<QString ProgramOptions::*>(&binding.member);
                const int index = paramsTable.fieldIndex(field);
                // An assignment cuts a text to its field's size; a number is checked here, for the
                // post would refuse the whole record.
                if (text && index >= 0 && paramsTable.fields().at(index).kind == dataset::FieldKind::Text)
                    paramsTable.setText(field, (this->**text).left(paramsTable.fields().at(index).width));
                else {
                    requireNumberFits(*this, binding, paramsTable, index);
                    store(*this, binding, paramsTable);
                }
            } catch (const std::exception& error) {
                notStored << field + QStringLiteral(": ") + os::exceptionText(error);
            }
        }
        // Only a failure of the post itself reaches the outer handler and propagates.
        paramsTable.post();
    } catch (...) {
        paramsTable.cancel();
        throw;
    }
    return notStored;
}

// The bound member's type decides the QVariant's type, so PAPERSZ yields an int and CID a double.
QVariant ProgramOptions::value(const QString& field) const
{
    QVariant result;
    std::visit([&](auto member) { result = QVariant::fromValue(this->*member); }, bindingFor(field).member);
    return result;
}

// value<T>() converts to the member's type; a QVariant that cannot convert gives T's default, so
// the member becomes 0, false, an empty text or an invalid date.
void ProgramOptions::setValue(const QString& field, const QVariant& value)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(this->*member)>;
            this->*member = value.value<T>();
        },
        bindingFor(field).member);
}

} // namespace costrel::data

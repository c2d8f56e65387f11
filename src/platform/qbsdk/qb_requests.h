#pragma once

// Request sets and response sets: a request set is made for one country and qbXML version, carries
// its attributes and the requests appended to it; DoRequests answers it with one response per request.

#include "platform/qbsdk/qb_types.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace costrel::qbsdk {

enum class ActiveStatus { All, ActiveOnly, InactiveOnly };

struct CustomerQueryRq {
    ActiveStatus activeStatus = ActiveStatus::All;
    QStringList ListIDList, FullNameList;
};

struct CustomerAddRq {
    QString Name, CompanyName;
    std::optional<QString> ParentListID;
    QString Contact, AltContact, Phone, AltPhone, Fax, Email;
    std::optional<Address> BillAddress, ShipAddress;
};

struct ItemQueryRq {
    QStringList ListIDList, FullNameList;
};

struct ItemGroupQueryRq {
    QStringList ListIDList, FullNameList;
};

struct ItemGroupModRq {
    QString ListID, EditSequence;
    std::optional<QString> Name, ItemDesc;
    // Replaces the group's lines when set.
    std::optional<QList<ItemLine>> Lines;
};

struct EstimateLineAdd {
    QString ItemListID;
    QString Desc;
    std::optional<double> Quantity, Rate, Amount;
    std::optional<double> MarkupRatePercent;
    QString SalesTaxCodeListID;
    // Tax codes by name: SalesTaxCodeRef FullName (United States), TaxCodeRef FullName (Canada).
    QString SalesTaxCodeFullName, TaxCodeFullName;
};
struct EstimateGroupLineAdd {
    QString ItemGroupListID;
    std::optional<double> Quantity;
};

struct EstimateAddRq {
    QString CustomerListID, CustomerFullName; // ListID wins when both are given
    QString TxnDate, RefNumber, Memo;
    QString ItemSalesTaxListID; // ItemSalesTaxRef
    // Lines and group lines in the order given; a group line is expanded into its items' lines.
    std::vector<std::variant<EstimateLineAdd, EstimateGroupLineAdd>> Lines;
};

struct EstimateLineMod {
    QString TxnLineID; // of a line or of a line inside a group line
    std::optional<QString> ItemListID, Desc;
    std::optional<double> Quantity, Rate, Amount, MarkupRatePercent;
    std::optional<QString> SalesTaxCodeFullName, TaxCodeFullName;
};

// Changes to the lines inside one group line of the estimate.
struct EstimateLineGroupMod {
    QString TxnLineID; // of the group line
    QList<EstimateLineMod> Lines;
};

struct EstimateModRq {
    QString TxnID, EditSequence;
    std::optional<QString> Memo;
    QList<EstimateLineMod> Lines;
    QList<EstimateLineGroupMod> GroupLines;
};

using Request = std::variant<CustomerQueryRq, CustomerAddRq, ItemQueryRq, ItemGroupQueryRq, ItemGroupModRq,
                             EstimateAddRq, EstimateModRq>;

// The request's name as the SDK spells it ("CustomerQuery").
QString RequestName(const Request& request);

// On-error mode of a request set: 0 stop at the first error, 1 continue, 2 roll back.
struct RequestSetAttributes {
    int OnError = 0;
};

class MsgSetRequest {
public:
    MsgSetRequest(QString country, int majorVersion, int minorVersion)
        : country_(std::move(country)), major_(majorVersion), minor_(minorVersion)
    {
    }
    RequestSetAttributes& Attributes() { return attributes_; }
    const RequestSetAttributes& Attributes() const { return attributes_; }
    QString Country() const { return country_; }
    int MajorVersion() const { return major_; }
    int MinorVersion() const { return minor_; }

    CustomerQueryRq& AppendCustomerQueryRq() { return append<CustomerQueryRq>(); }
    CustomerAddRq& AppendCustomerAddRq() { return append<CustomerAddRq>(); }
    ItemQueryRq& AppendItemQueryRq() { return append<ItemQueryRq>(); }
    ItemGroupQueryRq& AppendItemGroupQueryRq() { return append<ItemGroupQueryRq>(); }
    ItemGroupModRq& AppendItemGroupModRq() { return append<ItemGroupModRq>(); }
    EstimateAddRq& AppendEstimateAddRq() { return append<EstimateAddRq>(); }
    EstimateModRq& AppendEstimateModRq() { return append<EstimateModRq>(); }

    const std::vector<std::unique_ptr<Request>>& Requests() const { return requests_; }

private:
    template <typename T> T& append()
    {
        requests_.push_back(std::make_unique<Request>(T{}));
        return std::get<T>(*requests_.back());
    }

    QString country_;
    int major_ = 1, minor_ = 0;
    RequestSetAttributes attributes_;
    std::vector<std::unique_ptr<Request>> requests_;
};

// What a response carries on success, by the kind of the request.
struct ResponseDetail {
    QList<CustomerRet> Customers;        // CustomerQuery, CustomerAdd (one)
    QList<ItemRet> Items;                // ItemQuery, ItemGroupQuery, ItemGroupMod (one)
    std::optional<EstimateRet> Estimate; // EstimateAdd, EstimateMod
};

struct Response {
    QString RequestName;
    int StatusCode = StatusOk;
    QString StatusSeverity = QStringLiteral("Info");
    QString StatusMessage = QStringLiteral("Status OK");
    ResponseDetail Detail;
};

class ResponseList {
public:
    int Count() const { return static_cast<int>(responses_.size()); }
    // nullptr outside the list.
    const Response* GetAt(int index) const
    {
        return index >= 0 && index < Count() ? &responses_[static_cast<size_t>(index)] : nullptr;
    }
    void append(Response response) { responses_.push_back(std::move(response)); }

private:
    std::vector<Response> responses_;
};

class MsgSetResponse {
public:
    // nullptr when the answer carried no response list.
    const qbsdk::ResponseList* ResponseList() const { return list_ ? &*list_ : nullptr; }
    void setResponseList(std::optional<qbsdk::ResponseList> list) { list_ = std::move(list); }

private:
    std::optional<qbsdk::ResponseList> list_;
};

} // namespace costrel::qbsdk

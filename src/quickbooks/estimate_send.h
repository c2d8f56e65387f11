#pragma once

// The current bid sent to QuickBooks as one estimate, inside the session that the send opened: the
// customer found or added, the bid's cost lines as estimate lines or, with group items, as the
// lines of one QuickBooks group item chosen to cover them, and the group's lines priced once the
// estimate is in. One object per send; its members are the state that the steps share.

#include "bids/bid_sums.h"
#include "platform/money/cents.h"
#include "platform/qbsdk/qb_requests.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace costrel::qbsdk {
class QBSessionManager;
}

namespace costrel::quickbooks {

class QuickBooksLink;
struct LineAmounts;

// One section of the bid's section sums (matssum.DBF), as stored.
struct SectionSum {
    QString desc; // MATSDESC
    double material = 0, labor = 0;
    double materialTaxable = 0, laborTaxable = 0; // MTAXAMT, LTAXAMT
};

// What the estimate is made from: the bid's sections and its live other items in the order of the
// other items' sort choice.
struct BidFigures {
    std::vector<SectionSum> sections;
    std::vector<bids::BidOtherItem> others;
};

// Which kinds of Canadian tax the bid's counted tax items have (by ETAXI).
struct CanadianTaxFlags {
    bool exempt = false;              // 0
    bool gst = false;                 // 1
    bool pstOnAll = false;            // 2
    bool hst = false;                 // 3
    bool pstOnMarkupMaterial = false; // 4
    bool pstOnMaterial = false;       // 5, 7
    bool zeroRated = false;           // 6
};

// The tax state that the line tax codes read.
struct EstimateTaxState {
    int TaxItemCount = 0;
    int UsLineTaxEtaxi = 0;
    CanadianTaxFlags CanadianTaxes;
};

// The group items and lines of the last QuickBooks answers, kept parallel (an absent value is an
// empty entry), and the match keys taken in the current pass.
struct QuickBooksGroupLists {
    QStringList GroupNames, GroupListIds, GroupEditSequences, GroupDescriptions;
    QStringList LineNames, LineListIds, LineTxnLineIds, LineLaborFlags;
    QStringList UsedMatchKeys;
};

// What the send needs from the dialog, fixed when it starts.
struct EstimateSendInput {
    QString countryCode; // "US" or "CA"
    QString BidDescription, BidNumberCaption, BidNumberText;
    QDate date;
    // The customer picked from the QuickBooks customer list, when the list choice is on.
    bool manualCustomer = false;
    int selected = -1;
    QString selectedFullName, selectedListId;
    // The other items' sort choice of the Bid contents tab: 0 unsorted, 1 type, else description.
    int otherSortBy = 0;
};

enum class GroupRestore { Done, ModifyFailed, NoEditSequence };

class EstimateSend {
public:
    EstimateSend(QuickBooksLink& link, qbsdk::QBSessionManager& manager, EstimateSendInput input);

    // Panel 0 of the dialog's status bar, repainted at once.
    std::function<void(const QString&)> Status;

    // The whole estimate: true when QuickBooks added it.
    bool SendBidAsEstimate(const BidFigures& bid);
    // After an add with a group line: the group's lines priced from the cost lines.
    bool FixGroupLinesInEstimate();
    // Gives the chosen group item back the description it had, when the send changed it and it
    // was not given back yet.
    GroupRestore RestoreGroupDescription();

    // The customer of the bid added to QuickBooks; its identity in the two outputs.
    bool AddQuickBooksCustomer(QString& listId, QString& fullName);

    // Group items.
    int LoadQuickBooksGroups(int minimumLines, const QString& listIdFilter);
    int QueryQuickBooksItemKind(const QString& listId);
    bool ModifyGroupItem(const QString& description, const QString& editSequence, const QString& listId);
    bool MatchGroupToItems(int groupIndex, int lineCount, int costLineCount);
    // The cost line that a group line stands for; on true the CW items table is on that row.
    bool FindUnmatchedItemRow(const QString& lineName, bool labor);
    void ReportUnmatchedItems(const QString& groupName);

    // Why the send stopped, when it did: the status text or box of the failure, or a plain reason
    // where the failure showed nothing.
    QString failure() const { return failure_; }
    // Whether a box was shown during the send.
    bool boxShown() const { return boxes_ > 0; }
    // Whether the group item still carries the bid's description.
    bool groupDescriptionChanged() const { return groupChanged_; }

    // The send's state, read by the tests and by the caller.
    EstimateTaxState Taxes;
    double MaterialMarkupPercent = 0, LaborMarkupPercent = 0;
    QString ChosenGroupName, ChosenGroupListId, ChosenGroupEditSequence, ChosenGroupDescription;
    QString EstimateTxnId, EstimateEditSequence, GroupLineTxnLineId;
    QuickBooksGroupLists Groups;

private:
    struct Totals;
    bool findCustomer(QString& listId, QString& fullName, QString& displayName);
    // A markup item: the exemption of general items and the two markup percentages.
    void addMarkup(const bids::BidOtherItem& item, Totals& totals);
    // The markup percent of a general or freight item: none when a markup exempts them.
    double markupOf(const bids::BidOtherItem& item, const Totals& totals) const;
    void markupAndTaxPass(const BidFigures& bid, Totals& totals);
    bool chooseGroup(const BidFigures& bid, Totals& totals);
    void writeCostLines(const BidFigures& bid, Totals& totals, int& rows);
    // The lines of the estimate; false when an item has no match in the company file.
    bool addLines(const BidFigures& bid, Totals& totals, qbsdk::EstimateAddRq& add);
    bool addSectionLines(const BidFigures& bid, const LineAmounts& amounts, qbsdk::EstimateAddRq& add);
    bool addOtherLines(const BidFigures& bid, const LineAmounts& amounts, Totals& totals,
                       qbsdk::EstimateAddRq& add);
    // What the bid's taxes come to beyond the tax the company file adds to the lines: the
    // allowance line carries it, so the estimate ends on the bid's grand total.
    money::Cents taxAllowance(const BidFigures& bid, const LineAmounts& amounts, const Totals& totals) const;
    bool addTaxAllowanceLine(money::Cents allowance, qbsdk::EstimateAddRq& add);
    bool addCommissionLines(const BidFigures& bid, const LineAmounts& amounts, qbsdk::EstimateAddRq& add);
    bool readAnswer(const qbsdk::Response* response, const QString& sentListId);
    void customerNotFound(const QString& sentListId, const QString& statusMessage);
    bool modifyGroupLines(qbsdk::EstimateLineGroupMod& mod);
    QString groupEditSequence(const QString& listId);
    std::unique_ptr<qbsdk::MsgSetRequest> requestSet(int onError);
    // Boxes of the send: system-modal, stop icon, counted.
    void box(const QString& text, const QString& caption);
    // The box for a failed response, as ResponseSucceeded shows it; true for status 0.
    bool succeeded(const qbsdk::Response& response, const QString& noMatchText);
    void status(const QString& text);
    void fail(const QString& reason);

    QuickBooksLink& link_;
    qbsdk::QBSessionManager& manager_;
    EstimateSendInput in_;
    bool us_ = true;
    int ignoredPrefix_ = 0;
    bool groupChanged_ = false;
    int matchedRow_ = -1;
    // The amount each row of the CW items table carries in the bid, by record number.
    std::map<int, double> rowAmounts_;
    int boxes_ = 0;
    QString failure_;
};

} // namespace costrel::quickbooks

// The setup's defaults and the help level's hint timing.
#include "setup/setup_services.h"

#include "data/main_state.h"

#include <QApplication>

namespace costrel::setup {

// The text a switched-off slot shows; the sort choices compare trimmed field texts with it.
const QString SetupServices::DoNotUse = QStringLiteral("Do not use");
// Property names under which HelpLevelSelectionClick keeps the current hint timing on the
// application object.
const char* const SetupServices::HintHidePauseProperty = "costrelHintHidePause";
const char* const SetupServices::HintCaptionWidthProperty = "costrelHintCaptionWidth";

SetupServices::SetupServices(SetupContext context) : c_(std::move(context)) {}

const std::array<SetupServices::EstimateFieldDefault, 15>& SetupServices::DefaultEstimateFields()
{
    // Index i holds the default of slot i + 1, so index 0 is Code, slot 1.
    static const std::array<EstimateFieldDefault, 15> fields{{{"Code", true},
                                                              {"Index", false},
                                                              {"Assy", true},
                                                              {"Vendor", false},
                                                              {"Section", false},
                                                              {"Location", true},
                                                              {"Tax", false},
                                                              {"Description", true},
                                                              {"Type", true},
                                                              {"Qty", true},
                                                              {"Length", true},
                                                              {"Price per", true},
                                                              {"T. Hours", true},
                                                              {"T. Weight", false},
                                                              {"Total", true}}};
    return fields;
}

const QStringList& SetupServices::DefaultCostBasisNames()
{
    // Fifteen names, one per cost-basis slot, in slot order.
    static const QStringList names{"Per foot",    "Per foot-lb", "Per item",     "Per meter",   "Per M.-kilo",
                                   "Per sq yard", "Per sq foot", "Per sq meter", "Per cu foot", "Per cu yard",
                                   "Per pound",   "Per ton",     "Per pint",     "Per quart",   "Per gallon"};
    return names;
}

std::optional<SetupServices::HintTiming> SetupServices::HintTimingFor(int level)
{
    // Level 0 keeps a hint up 14 seconds with caption width 200, level 1 for 3 seconds with width
    // 100; any other level gives nothing, so the click handler leaves the timing as it was.
    switch (level) {
    case 0:
        return HintTiming{14000, 200};
    case 1:
        return HintTiming{3000, 100};
    default:
        return std::nullopt;
    }
}

void SetupServices::HelpLevelSelectionClick(int item)
{
    // The level is stored even when it has no timing; then only ApplyHelpLevel runs.
    c_.State->HelpLevel = item;
    if (const std::optional<HintTiming> timing = HintTimingFor(item)) {
        // Qt keeps no application-wide hint pause: every control of the window takes it.
        if (qApp) {
            qApp->setProperty(HintHidePauseProperty, timing->hidePauseMs);
            qApp->setProperty(HintCaptionWidthProperty, timing->captionWidth);
        }
        // Only widgets that exist now take the duration; controls made later keep their own.
        if (c_.MainWindow)
            for (QWidget* widget : c_.MainWindow->findChildren<QWidget*>())
                widget->setToolTipDuration(timing->hidePauseMs);
    }
    if (c_.ApplyHelpLevel)
        c_.ApplyHelpLevel();
}

} // namespace costrel::setup

#include "core/program_entry.h"

#include "catalog/catalog_assemblies.h"
#include "catalog/catalog_page.h"
#include "catalog/find_assy.h"
#include "catalog/hours_edit.h"
#include "core/database_selection.h"
#include "core/forms/named_forms.h"
#include "core/import_wizard_wiring.h"
#include "core/main_screen.h"
#include "core/quickbooks_wiring.h"
#include "core/settings_saves_aside.h"
#include "core/startup_services.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "platform/os/file_size_signal.h"
#include "platform/os/heap_setup.h"
#include "platform/widgets/building_splash.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/told_once.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace costrel::core {

namespace {

QPixmap splashPicture()
{
    QPixmap picture(369, 305);
    picture.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Costrel Works"));
    font.setPointSize(10);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Version 6.0"));
    return picture;
}

template <typename Form> std::unique_ptr<QObject> make()
{
    return std::make_unique<Form>();
}

} // namespace

// Above every window, the main window included, which comes on the screen before its first paint; see
// createForms for when the splash is taken away.
TOpeningScreen::TOpeningScreen(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("OpeningScreen");
    setWindowTitle("Opening screen");
    setFixedSize(368, 304);
    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setGeometry(0, 0, 369, 305);
    image->setScaledContents(true);
    image->setPixmap(splashPicture());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

ProgramEntry::ProgramEntry(StartupServices& services) : services_(services)
{
    // Before the forms and the data module allocate anything.
    os::PrepareHeapForLargeLists();
    os::TellFileSizeLimitAsError();
    settingsSaves_ = std::make_unique<SettingsSavesAside>();
}

ProgramEntry::~ProgramEntry()
{
    // Dialogs first, then the main window, then the data module its handlers use.
    forms_.clear();
    main_.reset();
    data_.reset();
    settingsSaves_.reset(); // waits for the settings still going out
}

const QStringList& ProgramEntry::formOrder()
{
    static const QStringList order{"TMainScreen",
                                   "TEstimateData",
                                   "THoursEdit",
                                   "TEditSLNames",
                                   "TCloneProject",
                                   "TBidFormat",
                                   "TSpecifyColors",
                                   "TSendEmail",
                                   "TAddNotes",
                                   "TUpdateNotes",
                                   "TEnterPrice",
                                   "TDatabaseSelection",
                                   "TCWSetup",
                                   "TPrintPreviewEstimate",
                                   "TPrintPreviewBidSummary",
                                   "TEditBidNumber",
                                   "TImportWizard",
                                   "TSetAssyDetail",
                                   "TPrintPreviewWO",
                                   "TEditBidDate",
                                   "TImportQBItems",
                                   "TWorkOrderReport",
                                   "TBidReport",
                                   "TEstimateReport",
                                   "TEmptyDB",
                                   "TSpecifyTaxDetails",
                                   "TSpecifyFonts",
                                   "TSyncLogin",
                                   "TSpecifyGeneralDetails",
                                   "TWin7Advice",
                                   "TPageFormat",
                                   "TBidSummaryReport",
                                   "TSpecifyMarkupType",
                                   "TSyncDb",
                                   "TEditAssyDetail",
                                   "TFindAssy"};
    return order;
}

void ProgramEntry::createForm(int number, const QString& className)
{
    if (BeforeCreate)
        BeforeCreate(number, className);
    if (!createWiredForm(className))
        createPlainForm(className);
}

// The main window, the data and the forms that are tied to them as they are made; false for any other.
bool ProgramEntry::createWiredForm(const QString& className)
{
    using namespace forms;
    if (className == u"TMainScreen") {
        // A new run: what the last one told is told again.
        widgets::ForgetTellings();
        main_ = std::make_unique<TMainScreen>();
        main_->Services = &services_;
        ConnectMainWindowHooks(*main_, services_);
        return true;
    }
    if (className == u"TEstimateData") {
        data_ = std::make_unique<data::TEstimateData>();
        // The table handlers are bound while every table is still closed.
        main_->AttachData(data_.get());
        return true;
    }
    if (className == u"TCWSetup") {
        forms_.push_back(CreateSetupDialog(*main_));
        return true;
    }
    if (className == u"TImportWizard" && data_) {
        forms_.push_back(CreateImportWizard(*main_));
        return true;
    }
    if (className == u"TImportQBItems") {
        forms_.push_back(CreateQuickBooksForms(*main_, data_.get()));
        return true;
    }
    if (className == u"TDatabaseSelection") {
        auto selection = std::make_unique<TDatabaseSelection>(*main_, services_);
        selection->setObjectName(className);
        main_->Hooks.ShowDatabaseSelection = [form = selection.get()] { form->ShowDatabaseSelection(); };
        forms_.push_back(std::move(selection));
        return true;
    }
    if (className == u"THoursEdit") {
        createHoursEditor();
        return true;
    }
    if (main_->Assemblies && className == u"TSetAssyDetail") {
        forms_.push_back(main_->Assemblies->CreateLineWindow());
        return true;
    }
    if (main_->Assemblies && className == u"TFindAssy") {
        forms_.push_back(main_->Assemblies->CreateFindWindow());
        return true;
    }
    return false;
}

void ProgramEntry::createHoursEditor()
{
    auto hours = std::make_unique<catalog::THoursEdit>();
    hours->setMainWindow(main_.get());
    if (data_)
        hours->setLaborTable(&data_->LaborTable);
    if (main_->Catalog) {
        main_->Catalog->setHoursEditor(hours.get());
        TMainScreen* screen = main_.get();
        hours->setOnWritten([screen] {
            if (screen->Changes)
                screen->Changes->NoteLaborItemChanged(screen->State.CurrentIds[data::RecordKind::LaborItems]);
        });
    }
    forms_.push_back(std::move(hours));
}

// The forms that need nothing but to be made.
void ProgramEntry::createPlainForm(const QString& className)
{
    using namespace forms;
    using Factory = std::unique_ptr<QObject> (*)();
    static const std::pair<const char*, Factory> factories[] = {
        {"TEditSLNames", make<TEditSLNames>},
        {"TCloneProject", make<TCloneProject>},
        {"TBidFormat", make<TBidFormat>},
        {"TSpecifyColors", make<TSpecifyColors>},
        {"TSendEmail", make<TSendEmail>},
        {"TAddNotes", make<TAddNotes>},
        {"TUpdateNotes", make<TUpdateNotes>},
        {"TEnterPrice", make<TEnterPrice>},
        {"TPrintPreviewEstimate", make<TPrintPreviewEstimate>},
        {"TPrintPreviewBidSummary", make<TPrintPreviewBidSummary>},
        {"TEditBidNumber", make<TEditBidNumber>},
        {"TImportWizard", make<TImportWizard>},
        {"TPrintPreviewWO", make<TPrintPreviewWO>},
        {"TEditBidDate", make<TEditBidDate>},
        {"TImportQBItems", make<TImportQBItems>},
        {"TWorkOrderReport", make<TWorkOrderReport>},
        {"TBidReport", make<TBidReport>},
        {"TEstimateReport", make<TEstimateReport>},
        {"TEmptyDB", make<TEmptyDB>},
        {"TSpecifyTaxDetails", make<TSpecifyTaxDetails>},
        {"TSpecifyFonts", make<TSpecifyFonts>},
        {"TSyncLogin", make<TSyncLogin>},
        {"TSpecifyGeneralDetails", make<TSpecifyGeneralDetails>},
        {"TWin7Advice", make<TWin7Advice>},
        {"TPageFormat", make<TPageFormat>},
        {"TBidSummaryReport", make<TBidSummaryReport>},
        {"TSpecifyMarkupType", make<TSpecifyMarkupType>},
        {"TSyncDb", make<TSyncDb>},
        {"TEditAssyDetail", make<TEditAssyDetail>},
    };
    for (const auto& [name, factory] : factories) {
        if (className == QLatin1String(name)) {
            forms_.push_back(factory());
            return;
        }
    }
}

void ProgramEntry::createForms()
{
    // The title only names the application: a display name would be appended to every window's
    // caption, and the main window's caption is its own (the alias and the current estimate).
    QApplication::setApplicationName(QStringLiteral("Costrel Works"));

    splash_ = std::make_unique<TOpeningScreen>();

    const QStringList& order = formOrder();
    // The forms take a while to build on a busy machine: the splash is drawn again between them and
    // between the parts of the long ones, so that it stays whole when another window uncovers it.
    bool built = false;
    try {
        widgets::BuildingSplash building(*splash_);
        for (int i = 0; i < order.size(); ++i) {
            createForm(i + 1, order[i]);
            widgets::keepSplashPainted();
        }
        built = true;
    } catch (...) {
        putSplashAway(); // not over the box
        widgets::showMessage(QStringLiteral("CreateForm error"), QStringLiteral("Error"),
                             widgets::MessageIcon::Error);
    }

    // The splash stays until the main window is on the screen, so that one of the two is always there;
    // but no longer than the start-up waits for that window (TMainScreen::FormShow): a window shown
    // minimised, or under a window manager that never maps it, never comes on the screen, and a splash
    // kept above every window would then cover the user's other programs and the start-up's boxes.
    if (built && main_)
        main_->WhenOnScreen = [this] { putSplashAway(); };
    else
        putSplashAway();
}

void ProgramEntry::putSplashAway()
{
    // Hidden, and destroyed with the entry: destroying a window waits for the display server to let
    // go of its picture, which on a busy machine took the window's thread a third of a second.
    if (splash_)
        splash_->hide();
    spentSplash_ = std::move(splash_);
}

int ProgramEntry::run()
{
    if (!main_)
        return 0;
    main_->show();
    QApplication::exec();
    return 0;
}

QObject* ProgramEntry::form(const QString& className) const
{
    if (className == u"TMainScreen")
        return main_.get();
    if (className == u"TEstimateData")
        return data_.get();
    for (const auto& form : forms_)
        if (form->objectName() == className)
            return form.get();
    return nullptr;
}

int ProgramEntry::createdCount() const
{
    return (main_ ? 1 : 0) + (data_ ? 1 : 0) + static_cast<int>(forms_.size());
}

} // namespace costrel::core

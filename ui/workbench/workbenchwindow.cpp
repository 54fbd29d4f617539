#include "workbenchwindow.h"

#include "enginegarage.h"
#include "engineview.h"
#include "views.h"

#include "ui/controls/settingkey.h"
#include "ui/controls/savefile.h"
#include "ui/controls/windowkeeper.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui::workbench {

namespace {

const QString kFile = ui::kWorkbenchSettingsFile;
const ui::SettingKey<QString> kTab{"Window/tab"};
// The client area it is made for, and the smallest it opens at to stand
// beside the main window rather than over it.
constexpr QSize kSize(960, 640);
constexpr QSize kSmallest(600, 440);

// A window of a plain widget is a filler to screen readers; this one is a
// window of its own, announced by its title when it comes to the front.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(WorkbenchWindow::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// QTabWidget answers every layout request from inside a page by placing
// its bar and pages again and repainting all of itself: a new text in any
// view's label, shown or not, would repaint every control of the shown tab,
// once or twice per click. Only a request that moves the bar or the pages
// needs that; for the others the window is told of the new size hints, as
// QTabWidget would tell it, and nothing is repainted.
class ViewTabs final : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && isVisible() && placesHold()) {
            updateGeometry();
            return QWidget::event(event);
        }
        return QTabWidget::event(event);
    }

private:
    bool placesHold() const
    {
        const auto* pages = findChild<const QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (!pages || cornerWidget(Qt::TopLeftCorner) || cornerWidget(Qt::TopRightCorner))
            return false;
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return tabBar()->geometry() == style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this) &&
               pages->geometry() == style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    }
};

} // namespace

WorkbenchWindow::WorkbenchWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , loadedLine_(new QLabel(this))
    , engineGarage_(std::make_unique<EngineGarage>())
    , tabs_(new ViewTabs(this))
    , keeper_(new ui::WindowKeeper(*this, kFile, kSize, kSmallest))
{
    static const bool accessible = (QAccessible::installFactory(windowAccessible), true);
    (void)accessible;
    setObjectName(QStringLiteral("WorkbenchWindow"));
    setWindowTitle(QStringLiteral("Veltrane Workbench"));
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setAccessibleName(QStringLiteral("Workbench views"));
    for (const ViewTab& tab : makeViews(tabs_, engineGarage_.get())) {
        tabs_->addTab(tab.view, tab.title);
        views_.push_back(tab.view);
        connect(tab.view, &View::applyRequested, this, &WorkbenchWindow::applyRequested);
    }
    // On a screen too small for a view's controls (1280 pixels at twice the
    // pixels per point) the window still fits: the views scroll instead.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("viewScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(tabs_);
    loadedLine_->setObjectName(QStringLiteral("loadedSetup"));
    loadedLine_->setTextFormat(Qt::PlainText);
    loadedLine_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    loadedLine_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(loadedLine_);
    layout->addWidget(scroller);
    restoreSettings();
    keeper_->onCommitData([this] {
        if (isVisible())
            saveSettings();
    });
}

WorkbenchWindow::~WorkbenchWindow() = default;

QString WorkbenchWindow::settingsPath()
{
    return ui::WindowKeeper::settingsPath(kFile);
}

void WorkbenchWindow::setSetup(const calc::StoredInputs& setup)
{
    setup_ = setup;
    for (View* view : views_)
        view->setSetup(setup);
    showLoaded();
}

void WorkbenchWindow::setLoadedSetup(const ::garage::LoadedSetup& loaded)
{
    loaded_ = loaded;
    for (View* view : views_)
        view->setLoaded(loaded_);
    showLoaded();
}

QString WorkbenchWindow::loadedText() const
{
    return loadedLine_->isHidden() ? QString() : loadedLine_->text();
}

bool WorkbenchWindow::showKeptEngine(const QString& name)
{
    for (View* view : views_)
        if (auto* engines = qobject_cast<EngineView*>(view))
            return engines->chooseKept(name);
    return false;
}

QString WorkbenchWindow::keptEngineName() const
{
    for (View* view : views_)
        if (auto* engines = qobject_cast<EngineView*>(view))
            return engines->keptName();
    return {};
}

void WorkbenchWindow::showLoaded()
{
    if (!loaded_)
        return;
    QString text = QStringLiteral("Loaded from the garage: \u201c%1\u201d, revision %2")
                       .arg(QString::fromStdString(loaded_->name))
                       .arg(loaded_->revision);
    if (setup_ && *setup_ != loaded_->inputs)
        text += QStringLiteral(", changed since loaded");
    if (loadedLine_->text() != text) {
        loadedLine_->setText(text);
        loadedLine_->setAccessibleName(text);
    }
    loadedLine_->show();
}

void WorkbenchWindow::showAndRaise(const ui::Beside& beside)
{
    keeper_->showAndRaise(beside);
}

void WorkbenchWindow::saveSettings() const
{
    keeper_->save([this](QSettings& settings) {
        kTab.write(settings, tabs_->currentWidget() ? tabs_->currentWidget()->objectName() : QString());
        for (const View* view : views_) {
            settings.beginGroup(view->objectName());
            view->saveState(settings);
            settings.endGroup();
        }
    });
}

void WorkbenchWindow::restoreSettings()
{
    keeper_->restore([this](QSettings& settings) {
        const QString tab = kTab.read(settings);
        for (View* view : views_) {
            settings.beginGroup(view->objectName());
            view->restoreState(settings);
            settings.endGroup();
            if (!tab.isEmpty() && view->objectName() == tab)
                tabs_->setCurrentWidget(view);
        }
    });
}

void WorkbenchWindow::closeEvent(QCloseEvent* event)
{
    // Never refused: the main window's close and the session's end go on.
    saveSettings();
    event->accept();
}

} // namespace ui::workbench

/*
 * Builds the top-level window from its generated form, adds a spacer and the logo to the tool bar,
 * and wires the four scene file actions to slots that work through the application context. Every
 * action that would replace or drop the scene first asks sceneMayClose, which may itself run
 * saveScene. Opening reads the file under a size cap before the context parses it. Saving asks for
 * a name through the replaceable file asker and writes with writeFileReplacing. Geometry is
 * restored in the constructor and stored in the destructor under one settings group.
 */
#include "trellane/mainwindow.h"

#include "ui_mainwindow.h"

#include "common/forms/savefilepath.h"
#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/appsettings.h"
#include "common/models/safefilewriter.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/models/scenefile.h"
#include "trellane/widgets/resources.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
// Settings group under which the window geometry is stored and restored.
const QString geometryGroup = QStringLiteral("trln_wnd");
}

MainWindow::MainWindow(QWidget* parent) : tl::MainWindowBase(parent), m_ui(std::make_unique<Ui::MainWindow>())
{
    initTrellaneResources();
    m_ui->setupUi(this);

    // The expanding spacer sits between the scene bar and the logo and pushes the logo to the tool
    // bar's far end; its action is the point that addToolBarWidget inserts before.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_spacerAction = m_ui->mainToolBar->addWidget(spacer);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("labelLogo"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/res/logo.png")));
    m_ui->mainToolBar->addWidget(m_logo);

    connect(m_ui->actionNewSystem, &QAction::triggered, this, &MainWindow::onNewSystem);
    connect(m_ui->actionOpenSystem, &QAction::triggered, this, &MainWindow::onOpenSystem);
    connect(m_ui->actionSaveSystem, &QAction::triggered, this, &MainWindow::onSaveSystem);
    connect(m_ui->actionCloseSystem, &QAction::triggered, this, &MainWindow::onCloseSystem);

    m_askOpenFile = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    m_askSaveFile = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    };

    // The window's current geometry is passed as the fallback value for the settings lookup.
    restoreGeometry(AppContext::settings().windowGeometry(geometryGroup, saveGeometry()));

    // Bound to the window: a window destroyed before the loop runs (a test)
    // leaves no scene behind.
    QTimer::singleShot(500, this, [] { AppContext::newScene(); });
}

MainWindow::~MainWindow()
{
    AppContext::settings().setWindowGeometry(geometryGroup, saveGeometry());
}

void MainWindow::addSceneWidget(QWidget* widget)
{
    m_ui->verticalLayout->addWidget(widget);
}

QAction* MainWindow::addToolBarWidget(QWidget* widget)
{
    // Inserting before the spacer's action keeps the scene bar ahead of the spacer and the logo.
    return m_ui->mainToolBar->insertWidget(m_spacerAction, widget);
}

QMenu* MainWindow::createPopupMenu()
{
    return nullptr;
}

void MainWindow::setOpenFileAsker(FileAsker asker)
{
    m_askOpenFile = std::move(asker);
}

void MainWindow::setSaveFileAsker(FileAsker asker)
{
    m_askSaveFile = std::move(asker);
}

void MainWindow::onNewSystem()
{
    if (sceneMayClose())
        AppContext::newScene();
}

void MainWindow::onOpenSystem()
{
    // Asked before the file is chosen, as the open scene goes once it is.
    if (!sceneMayClose())
        return;
    // The dialog starts in the working folder; opening never changes that folder, only a save
    // does.
    const QString path = m_askOpenFile(this, tr("Select scene file to open"), AppContext::settings().workingFolder(),
                                       tr("Scene files (*.tlsc)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR() << "Failed to open scene file" << path << file.errorString();
        warnOpenFailed(path, file.errorString());
        return;
    }
    // Read one byte past the limit, so a file that is too large is refused
    // by the reader without being read whole.
    const QByteArray bytes = file.read(qint64(tl::SceneFile::maxFileSize) + 1);
    // The error is taken before close, so the message describes the read itself.
    const QString readError = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    file.close();
    if (!readError.isEmpty()) {
        LOG_ERROR() << "Failed to read scene file" << path << readError;
        warnOpenFailed(path, readError);
        return;
    }
    // A zero-byte file reads without error, so it needs its own check.
    if (bytes.isEmpty()) {
        LOG_ERROR() << "Scene file is empty" << path;
        warnOpenFailed(path, tr("The file is empty."));
        return;
    }
    // With a limit of M bytes, a file of exactly M reads M bytes and passes; a file of M+1 or more
    // reads M+1 bytes and is refused here.
    if (bytes.size() > tl::SceneFile::maxFileSize) {
        LOG_ERROR() << "Scene file is too large:" << path;
        warnOpenFailed(path, tr("The file is larger than %1 MiB, more than any scene.")
                                 .arg(tl::SceneFile::maxFileSize / (1024 * 1024)));
        return;
    }
    if (!AppContext::loadScene(bytes)) {
        LOG_ERROR() << "Not a scene file:" << path;
        warnOpenFailed(path, tr("It is not a scene file, or it is damaged."));
    }
}

void MainWindow::onSaveSystem()
{
    saveScene();
}

bool MainWindow::saveScene()
{
    if (!AppContext::scene())
        return false;
    // Without its extension the file would not be listed when opening.
    const QString path = SaveFilePath::confirmed(
        this,
        m_askSaveFile(this, tr("Select file to save scene"), AppContext::settings().workingFolder(),
                      tr("Scene files (*.tlsc)")),
        {QStringLiteral("tlsc")});
    if (path.isEmpty())
        return false;
    // The folder is remembered before writing, so it is kept even when serialising or writing
    // fails.
    AppContext::settings().setWorkingFolder(QFileInfo(path).absolutePath());
    const QByteArray xml = AppContext::sceneXml();
    // Empty XML means serialising failed; nothing is written, so any existing file is untouched.
    if (xml.isEmpty()) {
        LOG_ERROR() << "The scene could not be written as XML";
        warnSaveFailed(path, tr("The scene could not be written as XML."));
        return false;
    }
    QString reason;
    // Any result other than Written is a failure; reason carries the text for both the log and the
    // warning.
    if (writeFileReplacing(path, xml, &reason) != FileWriteResult::Written) {
        LOG_ERROR() << "Failed to save scene file" << path << reason;
        warnSaveFailed(path, reason);
        return false;
    }
    // The scene is marked saved only on this path, after the file has been written.
    AppContext::markSceneSaved();
    return true;
}

void MainWindow::onCloseSystem()
{
    if (sceneMayClose())
        AppContext::closeScene();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A refused close keeps the window and skips closed(), so the program goes on.
    if (!sceneMayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

bool MainWindow::sceneMayClose()
{
    // An unchanged scene goes without a question.
    if (!AppContext::sceneChanged())
        return true;
    switch (UserPrompts::askSaveChanges(
        this, tr("The scene has changes that are not saved.\nDo you want to save them before it is closed?"))) {
    case QMessageBox::Save:
        return saveScene();
    case QMessageBox::Discard:
        LOG_INFO() << "Unsaved changes of the scene discarded";
        return true;
    // Any other answer, such as Cancel, keeps the scene.
    default:
        return false;
    }
}

void MainWindow::warnOpenFailed(const QString& path, const QString& reason)
{
    // Native separators show the path the way the platform writes it.
    UserPrompts::showWarning(this, tr("Failed to open the scene file %1:\n%2\nThe open scene is kept.")
                                       .arg(QDir::toNativeSeparators(path), reason));
}

void MainWindow::warnSaveFailed(const QString& path, const QString& reason)
{
    UserPrompts::showWarning(this, tr("Failed to save the scene to %1:\n%2\nThe previous file is unchanged.")
                                       .arg(QDir::toNativeSeparators(path), reason));
}

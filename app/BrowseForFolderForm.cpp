/*
 * A folder picker over a QFileSystemModel rooted at "/". BrowseTo sets a target and continueBrowse
 * walks towards it; because the model reads folders lazily, each directoryLoaded signal resumes
 * the walk until the target appears or a folder on the way turns out not to hold it. OK yields
 * ResultPath, which prefers the typed custom folder, and New folder creates a folder under the
 * selection through the model and opens it for renaming.
 */
#include "app/BrowseForFolderForm.h"

#include "foundation/ACTranslationEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// Strips every trailing slash, then adds one: "/a//" becomes "/a/", while "///" stops shrinking at
// "/" and comes back as "/".
QString WithOneTrailingSlash(const QString& APath)
{
    if (APath.isEmpty())
        return APath;
    QString path = APath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path == QLatin1String("/") ? path : path + QLatin1Char('/');
}

TBrowseForFolderForm::TBrowseForFolderForm(QWidget* AParent)
    : TUIBaseForm(QStringLiteral("BrowseForFolderForm"), AParent)
{
    SetCaption(QStringLiteral("Browse For Folder"));
    setMinimumSize(526, 408);

    FModel = new QFileSystemModel(this);
    // Only folders are listed, hidden ones included, and "." and ".." are left out so each row is
    // a real child folder.
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // Writable for New folder and renaming; drops stay off, or a drop would move folders.
    FModel->setReadOnly(false);
    FModel->setRootPath(QStringLiteral("/"));

    FVET = new QTreeView(EmbedPanel());
    FVET->setObjectName(QStringLiteral("VET"));
    FVET->setModel(FModel);
    FVET->setRootIndex(FModel->index(QStringLiteral("/")));
    // Only the name column stays; the model's size, type and date columns are hidden.
    for (int c = 1; c < FModel->columnCount(); ++c)
        FVET->hideColumn(c);
    FVET->header()->hide();
    FVET->setFrameShape(QFrame::NoFrame);
    FVET->setDragEnabled(false);
    FVET->setAcceptDrops(false);
    FVET->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Renaming starts with the edit key or a click on the selected row; NewButtonClick opens the
    // editor itself.
    FVET->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FVET->setContextMenuPolicy(Qt::NoContextMenu);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, &TBrowseForFolderForm::directoryLoaded);

    FCustomFolderPanel = new QWidget(EmbedPanel());
    FCustomFolderPanel->setObjectName(QStringLiteral("CustomFolderPanel"));
    // 35 pixels high, or more where the field needs it: a field squeezed below its height cuts the
    // accents of its text.
    FCustomFolderPanel->setMinimumHeight(35);
    FCustomFolderPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* custom = new QHBoxLayout(FCustomFolderPanel);
    QMargins margins = custom->contentsMargins();
    margins.setTop(6);
    margins.setBottom(6);
    custom->setContentsMargins(margins);
    custom->addWidget(new QLabel(QStringLiteral("Custom folder:"), FCustomFolderPanel));
    FCustomEdit = new QLineEdit(FCustomFolderPanel);
    FCustomEdit->setObjectName(QStringLiteral("CustomEdit"));
    custom->addWidget(FCustomEdit);
    FCustomFolderPanel->hide();

    auto* embed = new QVBoxLayout(EmbedPanel());
    embed->setContentsMargins(0, 0, 0, 0);
    embed->addWidget(FVET);
    embed->addWidget(FCustomFolderPanel);

    FNewButton = new QPushButton(QStringLiteral("New folder"), ButtonStrip());
    FNewButton->setObjectName(QStringLiteral("NewButton"));
    FOKButton = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    FOKButton->setObjectName(QStringLiteral("OKButton"));
    FOKButton->setDefault(true);
    FCancelButton = new QPushButton(QStringLiteral("Cancel"), ButtonStrip());
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout(ButtonStrip());
    buttons->addWidget(FNewButton);
    buttons->addStretch();
    buttons->addWidget(FOKButton);
    buttons->addWidget(FCancelButton);
    connect(FNewButton, &QPushButton::clicked, this, &TBrowseForFolderForm::NewButtonClick);
    connect(FOKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    TranslateControls();
}

void TBrowseForFolderForm::BrowseTo(const QString& AFolder)
{
    // An empty folder means the home folder, and the path is made absolute and cleaned. The loop
    // climbs to the nearest existing folder: "/home/u/gone/x" with only "/home/u" present becomes
    // "/home/u", and "/" always ends the climb.
    QString target = QDir::cleanPath(QFileInfo(AFolder.isEmpty() ? QDir::homePath() : AFolder).absoluteFilePath());
    while (!QFileInfo(target).isDir() && target != QLatin1String("/"))
        target = QFileInfo(target).absolutePath();
    FTarget = target;
    continueBrowse();
}

void TBrowseForFolderForm::continueBrowse()
{
    if (FTarget.isEmpty())
        return;
    // The model loads folders one level at a time: expand what is known and wait for the next
    // directoryLoaded; a folder that cannot be read never loads and simply ends the walk there.
    QModelIndex index = FModel->index(FTarget);
    if (index.isValid()) {
        // Every ancestor is expanded so the selected row is visible; clearing FTarget ends the
        // walk.
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            FVET->expand(parent);
        FVET->setCurrentIndex(index);
        FVET->scrollTo(index);
        FTarget.clear();
        return;
    }
    QString known = FTarget;
    // Climbs to the deepest folder the model already has a row for; that folder's load is what the
    // walk waits for next.
    while (!FModel->index(known).isValid() && known != QLatin1String("/"))
        known = QFileInfo(known).absolutePath();
    const QModelIndex parent = FModel->index(known);
    FWaitingFor = known;
    if (parent.isValid()) {
        FVET->expand(parent);
        // fetchMore asks the model to read the folder, and its directoryLoaded signal brings
        // control back into directoryLoaded.
        if (FModel->canFetchMore(parent))
            FModel->fetchMore(parent);
    }
}

void TBrowseForFolderForm::directoryLoaded(const QString& APath)
{
    if (FTarget.isEmpty())
        return;
    // The folder on the way has loaded and still does not hold the next step (it cannot be read,
    // or the step vanished): stop there rather than retry on every later load.
    const QString loaded = QDir::cleanPath(APath);
    if (loaded == FWaitingFor && !FModel->index(FTarget).isValid()) {
        const QModelIndex parent = FModel->index(loaded);
        FTarget.clear();
        FVET->setCurrentIndex(parent);
        FVET->scrollTo(parent);
        return;
    }
    // Any other load, or the awaited one once the next step exists, resumes the walk from where it
    // stands.
    continueBrowse();
}

QString TBrowseForFolderForm::SelectedPath() const
{
    const QModelIndex index = FVET->currentIndex();
    return index.isValid() ? FModel->filePath(index) : QString();
}

QString TBrowseForFolderForm::ResultPath() const
{
    // Typed text wins even when it names no existing folder; it only gets its trailing slash.
    if (!FCustomEdit->text().isEmpty())
        return WithOneTrailingSlash(FCustomEdit->text());
    return WithOneTrailingSlash(SelectedPath());
}

void TBrowseForFolderForm::NewButtonClick()
{
    QString parentPath = SelectedPath();
    if (parentPath.isEmpty())
        return;
    const QDir parent(parentPath);
    QString name = QStringLiteral("New Folder");
    // Takes the first unused name: "New Folder", then "New Folder (2)", "New Folder (3)" and so
    // on.
    for (int n = 2; parent.exists(name); ++n)
        name = QStringLiteral("New Folder (%1)").arg(n);
    // Created through the model so the new row exists at once and can be selected and edited; if
    // creation fails nothing changes.
    const QModelIndex created = FModel->mkdir(FModel->index(parentPath), name);
    if (!created.isValid())
        return;
    FVET->expand(created.parent());
    FVET->setCurrentIndex(created);
    FVET->edit(created);
}

bool TBrowseForFolderForm::SelectFolder(const QString& AInitial, QString& AResult, bool, bool ACustomVisible)
{
    AResult.clear();
    TBrowseForFolderForm form;
    form.FCustomFolderPanel->setVisible(ACustomVisible);
    form.BrowseTo(AInitial);
    form.FVET->setFocus();
    if (form.exec() != QDialog::Accepted)
        return false;
    AResult = form.ResultPath();
    // An accepted dialog with nothing selected and nothing typed still returns false.
    return !AResult.isEmpty();
}

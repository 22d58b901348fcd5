// The directory list: QFileSystemModel's directories in a tree, sorted as a
// file manager sorts them. The current directory and the directories above it
// are drawn as open folders, the current one in bold; double-click or Enter
// opens a directory.
#include "desktop/widgets/directory_list.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>

namespace parlune {
namespace {

QString CleanAbsolute(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

bool IsAtOrBelow(const QString& directory, const QString& path) {
  if (directory == "/") return true;
  return path == directory || path.startsWith(directory + '/');
}

// Icons and type names by kind alone. The model asks for them for every
// entry of a directory it reads, files included (they are filtered out only
// afterwards); the default provider looks each file's content type up, which
// dominates reading a directory of many thousand messages.
class KindIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    return icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
  }
};

QFileIconProvider& SharedIconProvider() {
  static KindIconProvider provider;
  return provider;
}

// Names in the order a file manager shows them: letter case aside, and runs
// of digits by their value ("a9" before "a10"). QFileSystemModel sorts only
// the rows it has when asked, and not the rows that arrive later (a directory
// made or written meanwhile); the proxy keeps every row in order as it comes.
// The "C" locale collates by code point alone, without the numeric mode.
QLocale CollationLocale() {
  const QLocale system = QLocale::system();
  return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : system;
}

class NaturalOrder : public QSortFilterProxyModel {
 public:
  explicit NaturalOrder(QObject* parent)
      : QSortFilterProxyModel(parent), collator_(CollationLocale()) {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
  }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QString a = left.data(Qt::DisplayRole).toString();
    const QString b = right.data(Qt::DisplayRole).toString();
    const int order = collator_.compare(a, b);
    return order != 0 ? order < 0 : a < b;  // equal but for case: a steady order
  }

 private:
  QCollator collator_;
};

QString PathOf(const QModelIndex& index) {
  return index.data(QFileSystemModel::FilePathRole).toString();
}

// Marks the open chain: open-folder icons from the root down to the current
// directory, and the current directory itself in bold.
class OpenChainDelegate : public QStyledItemDelegate {
 public:
  OpenChainDelegate(const QString& current, QObject* parent)
      : QStyledItemDelegate(parent), current_(current) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString directory = PathOf(index);
    if (directory.isEmpty()) return;
    const bool open = IsAtOrBelow(directory, current_);
    // Folder pictures of the style's own where the desktop has no icon theme.
    if (open || option->icon.isNull()) {
      const QStyle* style = option->widget != nullptr ? option->widget->style() : nullptr;
      if (style != nullptr) {
        option->icon =
            style->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
        option->features |= QStyleOptionViewItem::HasDecoration;
        const int side = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, option->widget);
        option->decorationSize = QSize(side, side);
      }
    }
    if (directory == current_) option->font.setBold(true);
  }

  // An expanded row asks its picture for the "on" state, which the style's
  // folder pictures do not draw in a view; the open chain has its own picture.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shown = option;
    shown.state &= ~QStyle::State_Open;
    QStyledItemDelegate::paint(painter, shown, index);
  }

 private:
  const QString& current_;
};

}  // namespace

DirectoryList::DirectoryList(QWidget* parent) : QTreeView(parent), path_(CleanAbsolute(".")) {
  attachNewModel();
  header()->hide();
  setItemDelegate(new OpenChainDelegate(path_, this));
  setExpandsOnDoubleClick(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeView::doubleClicked, this, &DirectoryList::openIndex);
  const auto stopFollowing = [this] { followCurrent_ = false; };
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, stopFollowing);
  connect(this, &QTreeView::expanded, this, stopFollowing);
  connect(this, &QTreeView::collapsed, this, stopFollowing);
  showCurrent();
}

// A fresh model, watching the disk, in place of the one before (if any).
void DirectoryList::attachNewModel() {
  QFileSystemModel* old = model_;
  QItemSelectionModel* oldSelection = selectionModel();
  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setReadOnly(true);
  model_->setIconProvider(&SharedIconProvider());
  model_->setRootPath(path_);
  auto* sorted = new NaturalOrder(model_);
  sorted->setSourceModel(model_);
  sorted->sort(0, Qt::AscendingOrder);
  setModel(sorted);
  for (int column = 1; column < sorted->columnCount(); ++column) hideColumn(column);
  // The model reads directories in the background; rows arriving above the
  // current directory would push it out of sight, until the user looks elsewhere.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (followCurrent_ && IsAtOrBelow(loaded, path_)) {
      scrollTo(rowOf(path_), PositionAtCenter);
    }
  });
  if (old != nullptr) old->deleteLater();
  if (oldSelection != nullptr) oldSelection->deleteLater();
}

// A model that stopped watching would not watch the directories it has read
// again, so watching starts over with a new model, read afresh.
void DirectoryList::setWatching(bool watching) {
  if (!watching) {
    model_->setOption(QFileSystemModel::DontWatchForChanges, true);
    return;
  }
  if (!model_->testOption(QFileSystemModel::DontWatchForChanges)) return;
  attachNewModel();
  showCurrent();
}

QString DirectoryList::path() const { return path_; }

bool DirectoryList::setPath(const QString& path) {
  const QString wanted = CleanAbsolute(path);
  const QFileInfo info(wanted);
  if (!info.isDir() || !QDir(wanted).isReadable()) return false;
  if (wanted == path_) return true;
  path_ = wanted;
  model_->setRootPath(path_);
  showCurrent();
  viewport()->update();
  emit pathChanged(path_);
  return true;
}

void DirectoryList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    openIndex(currentIndex());
    return;
  }
  QTreeView::keyPressEvent(event);
}

void DirectoryList::openIndex(const QModelIndex& index) {
  if (!index.isValid()) return;
  setPath(PathOf(index));
}

// Opens the tree down to the current directory and puts the cursor on it.
QModelIndex DirectoryList::rowOf(const QString& path) const {
  const auto* sorted = static_cast<const QSortFilterProxyModel*>(model());
  return sorted->mapFromSource(model_->index(path));
}

void DirectoryList::showCurrent() {
  const QModelIndex current = rowOf(path_);
  if (!current.isValid()) return;
  for (QModelIndex above = current.parent(); above.isValid(); above = above.parent()) {
    expand(above);
  }
  expand(current);
  setCurrentIndex(current);
  scrollTo(current, PositionAtCenter);
  followCurrent_ = true;
}

}  // namespace parlune

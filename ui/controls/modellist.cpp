#include "modellist.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemDelegate>
#include <QWheelEvent>

namespace ui {

ModelList::ModelList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // Tab and clicks give it the focus; the wheel alone does not.
    setFocusPolicy(Qt::StrongFocus);
    // Qt raises activated() for user choices only.
    connect(this, &QComboBox::activated, this, [this](int) { emit itemChosen(); });
    // Qt makes the first item current when an empty list gets its items;
    // here the list stays without a choice until someone makes one.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid() && first == 0 && last + 1 == count() && currentIndex() == 0)
            setCurrentIndex(-1);
    });
}

namespace {
// The opened list's items at the list's own item height.
class FixedHeightDelegate final : public QItemDelegate {
public:
    FixedHeightDelegate(const ModelList* list, QObject* parent)
        : QItemDelegate(parent)
        , list_(list)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QItemDelegate::sizeHint(option, index);
        if (list_->itemHeight() > 0)
            size.setHeight(list_->itemHeight());
        return size;
    }

private:
    const ModelList* list_;
};
} // namespace

void ModelList::setItemHeight(int pixels)
{
    if (itemHeight_ == 0)
        setItemDelegate(new FixedHeightDelegate(this, this));
    itemHeight_ = pixels;
}

void ModelList::wheelEvent(QWheelEvent* event)
{
    // A wheel turned over the list while working elsewhere in the window
    // must not swap the model under the user's changes.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace ui

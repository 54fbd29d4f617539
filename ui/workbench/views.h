#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace ui::workbench {

class EngineGarage;
class View;

struct ViewTab {
    QString title; // the tab's text, with its access key
    View* view;    // owned by the parent given
};

// The workbench's views, in the order of their tabs. The one place that
// says which views there are. The Engine tab keeps its engines in garage.
std::vector<ViewTab> makeViews(QWidget* parent, EngineGarage* garage);

} // namespace ui::workbench

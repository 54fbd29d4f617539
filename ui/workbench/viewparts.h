#pragma once

#include <QLabel>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/inputs.h"
#include "calc/requestoption.h"
#include "garage/setup.h"

class QLineEdit;
class QSpinBox;
class QValidator;

namespace ui::workbench {

// The preset the setup's pulleys, gears and tyres come from, or "this setup".
std::string setupName(const calc::StoredInputs& setup);

// The loaded setup while the inputs are its own, as veltrane-calc --setup
// NAME --revision N names it, and said changed once an input moved; else
// as setupName gives it.
std::string setupName(const calc::StoredInputs& setup, const std::optional<::garage::LoadedSetup>& loaded);

QString utf8(std::string_view s);
// "10-25": a whole range as a list takes it.
QString wholeRange(const calc::Range& range);
// A box for a request's choice (a DecimalBox for one with decimals): its
// range, step, default and tooltip from the choice's description.
void describeBox(QSpinBox* box, const calc::RequestOption& option);
// A label whose access key moves the focus to control.
QLabel* labelFor(QWidget* control, const QString& text, QWidget* parent);
// A finding's message as a sentence: capital first, full stop last.
QString sentence(const std::string& message);
// What a list of teeth may be typed as ("16,17,19", "15-19"), for its edit.
QValidator* listValidator(QObject* parent);
// The values of a list edit, the whole range when it is empty; what is
// wrong with it, or an empty text.
std::string parseListEdit(const QLineEdit& edit, const calc::Range& range, std::vector<std::int32_t>& values);

} // namespace ui::workbench

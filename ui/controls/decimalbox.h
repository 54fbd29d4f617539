#pragma once

#include <QSpinBox>

namespace ui {

// A spin box for an exact decimal: its value is a whole number of
// 10^-decimals units (2.5 with two decimals is 250), shown and typed as the
// decimal itself, so no binary fraction ever stands between what is typed
// and what is computed. A full stop or the locale's separator may be typed.
class DecimalBox : public QSpinBox {
    Q_OBJECT
public:
    explicit DecimalBox(int decimals, QWidget* parent = nullptr);

    int decimals() const { return decimals_; }

    // "2.50" for 250 with two decimals.
    static QString unitsText(qint64 units, int decimals);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    // The text without prefix, suffix and blanks.
    QString bare(QString text) const;
    bool parse(const QString& text, qint64& units) const;

    int decimals_;
};

} // namespace ui

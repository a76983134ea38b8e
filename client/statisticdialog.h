#ifndef STATISTICDIALOG_H
#define STATISTICDIALOG_H

#include <QDialog>

namespace Ui {
class StatisticDialog;
}

// Shows the session's status line and the server's statistics text. Closing the dialog only
// hides it; both texts stay until they are set again.
class StatisticDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StatisticDialog(QWidget *parent = nullptr);
    ~StatisticDialog() override;

    void setStatus(const QString &status);
    void setStatistic(const QString &statistic);
    QString status() const;

private:
    Ui::StatisticDialog *ui;
};

#endif // STATISTICDIALOG_H

#ifndef SETTINGSDIALOG_H
#define SETTINGSDIALOG_H

#include <QDialog>

namespace Ui {
class SettingsDialog;
}

// Holds the Velmar server address that the next connection attempt uses. Closing the dialog
// only hides it, so a typed address stays for the next attempt.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    void setAddress(const QString &address);
    QString address() const;

private:
    Ui::SettingsDialog *ui;
};

#endif // SETTINGSDIALOG_H

// The window that uploads a parameter file into the drive and reports what failed.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class TThModComm;

class TfrmCfgLoad : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCfgLoad(QWidget* parent = nullptr);
    ~TfrmCfgLoad() override;

    // Starts the worker; false when there is no thread object. The caller then
    // shows the window modally (exec()).
    bool StartUpload(const QString& fileName, const std::shared_ptr<TThModComm>& comm);

    // (the rest is declared by the parameter-file developer)
};

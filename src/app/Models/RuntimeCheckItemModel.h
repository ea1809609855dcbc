#pragma once
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Models/ObservableObject.h"

namespace velquist::models {

// One runtime component on the runtime-library page: its detection result and
// the state of its installer's download and run.
class RuntimeCheckItemModel : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are created by their view model.")
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(bool IsInstalled READ IsInstalled WRITE SetIsInstalled NOTIFY IsInstalledChanged FINAL)
    Q_PROPERTY(
        bool RequiredDownload READ RequiredDownload WRITE SetRequiredDownload NOTIFY RequiredDownloadChanged FINAL)
    Q_PROPERTY(QString ObjectKey READ ObjectKey WRITE SetObjectKey NOTIFY ObjectKeyChanged FINAL)
    Q_PROPERTY(QString LocalFileName READ LocalFileName WRITE SetLocalFileName NOTIFY LocalFileNameChanged FINAL)
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy NOTIFY IsBusyChanged FINAL)
    Q_PROPERTY(bool IsDownloading READ IsDownloading WRITE SetIsDownloading NOTIFY IsDownloadingChanged FINAL)
    Q_PROPERTY(double Progress READ Progress WRITE SetProgress NOTIFY ProgressChanged FINAL)
    Q_PROPERTY(QString InstallArgs READ InstallArgs WRITE SetInstallArgs NOTIFY InstallArgsChanged FINAL)
    Q_PROPERTY(bool CanInstall READ CanInstall NOTIFY CanInstallChanged FINAL)
public:
    explicit RuntimeCheckItemModel(QObject* parent = nullptr) : ObservableObject(parent) {}

    const QString& Name() const { return _name; }
    void SetName(const QString& value);
    bool IsInstalled() const { return _isInstalled; }
    void SetIsInstalled(bool value);
    // The installer is not in the "EXE" folder: the row offers Download, else Install.
    bool RequiredDownload() const { return _requiredDownload; }
    void SetRequiredDownload(bool value);
    const QString& ObjectKey() const { return _objectKey; }
    void SetObjectKey(const QString& value);
    const QString& LocalFileName() const { return _localFileName; }
    void SetLocalFileName(const QString& value);
    bool IsBusy() const { return _isBusy; }
    void SetIsBusy(bool value);
    bool IsDownloading() const { return _isDownloading; }
    void SetIsDownloading(bool value);
    // Percent, 0 to 100.
    double Progress() const { return _progress; }
    void SetProgress(double value);
    const QString& InstallArgs() const { return _installArgs; }
    void SetInstallArgs(const QString& value);

    // Neither installed nor busy.
    bool CanInstall() const { return !_isInstalled && !_isBusy; }

signals:
    void NameChanged();
    void IsInstalledChanged();
    void RequiredDownloadChanged();
    void ObjectKeyChanged();
    void LocalFileNameChanged();
    void IsBusyChanged();
    void IsDownloadingChanged();
    void ProgressChanged();
    void InstallArgsChanged();
    void CanInstallChanged();

private:
    void NotifyCanInstall();

    QString _name;
    bool _isInstalled = false;
    bool _requiredDownload = false;
    QString _objectKey;
    QString _localFileName;
    bool _isBusy = false;
    bool _isDownloading = false;
    double _progress = 0;
    QString _installArgs;
};

} // namespace velquist::models

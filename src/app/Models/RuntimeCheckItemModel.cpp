#include "Models/RuntimeCheckItemModel.h"

#include <cmath>

namespace velquist::models {

void RuntimeCheckItemModel::NotifyCanInstall() {
    emit propertyChanged(QStringLiteral("CanInstall"));
    emit CanInstallChanged();
}

void RuntimeCheckItemModel::SetName(const QString& value) {
    SetProperty(_name, value, "Name", &RuntimeCheckItemModel::NameChanged);
}

void RuntimeCheckItemModel::SetIsInstalled(bool value) {
    SetProperty(_isInstalled, value, "IsInstalled", &RuntimeCheckItemModel::IsInstalledChanged,
                [this] { NotifyCanInstall(); });
}

void RuntimeCheckItemModel::SetRequiredDownload(bool value) {
    SetProperty(_requiredDownload, value, "RequiredDownload", &RuntimeCheckItemModel::RequiredDownloadChanged);
}

void RuntimeCheckItemModel::SetObjectKey(const QString& value) {
    SetProperty(_objectKey, value, "ObjectKey", &RuntimeCheckItemModel::ObjectKeyChanged);
}

void RuntimeCheckItemModel::SetLocalFileName(const QString& value) {
    SetProperty(_localFileName, value, "LocalFileName", &RuntimeCheckItemModel::LocalFileNameChanged);
}

void RuntimeCheckItemModel::SetIsBusy(bool value) {
    SetProperty(_isBusy, value, "IsBusy", &RuntimeCheckItemModel::IsBusyChanged, [this] { NotifyCanInstall(); });
}

void RuntimeCheckItemModel::SetIsDownloading(bool value) {
    SetProperty(_isDownloading, value, "IsDownloading", &RuntimeCheckItemModel::IsDownloadingChanged);
}

void RuntimeCheckItemModel::SetProgress(double value) {
    // NaN counts as equal to NaN, so setting it again is no change.
    if (std::isnan(value) && std::isnan(_progress)) return;
    SetProperty(_progress, value, "Progress", &RuntimeCheckItemModel::ProgressChanged);
}

void RuntimeCheckItemModel::SetInstallArgs(const QString& value) {
    SetProperty(_installArgs, value, "InstallArgs", &RuntimeCheckItemModel::InstallArgsChanged);
}

} // namespace velquist::models

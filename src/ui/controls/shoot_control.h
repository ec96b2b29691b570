// The recoil panel of the mouse's page: four guns of 30 bullets, each bullet's
// horizontal and vertical move with their directions and the pause after them. It only
// edits the recoil files; the mouse device sends them when the user saves.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>

#include "macro/recoil_data.h"

namespace halvex::macro {

class CShootControlUI : public QWidget {
    Q_OBJECT
public:
    static constexpr char kClassName[] = "ShootControl";
    static constexpr char kFactoryName[] = "CShootControlUI";

    explicit CShootControlUI(QWidget* parent = nullptr);

    // Called by the mouse device before initialise.
    void setFolders(const std::filesystem::path& userFolder,
                    const std::filesystem::path& defaultFolder);
    // Finds the panel's controls and gives every gun whose file is missing or broken its
    // default file.
    void initialise();

    void selectGun(int gun);
    void selectBullet(int bullet);
    void previousBullet() { selectBullet(bullet_ - 1); }
    void nextBullet() { selectBullet(bullet_ + 1); }
    // The current bullet of the current gun from its file onto the controls, and back.
    void loadBullet();
    void saveBullet();
    void resetGun(int gun);
    void importGun(const std::filesystem::path& source);
    void exportGun(const std::filesystem::path& target);
    // The caption of a direction check follows its state.
    void updateCaption(QWidget* check);

    // The user's answer to an import or export dialog; empty when cancelled.
    static QString askImportPath(QWidget* parent);
    static QString askExportPath(QWidget* parent);

    int gun() const { return gun_; }
    int bullet() const { return bullet_; }
    const RecoilFiles& files() const { return *files_; }

private:
    QWidget* control(const QString& name) const;

    std::optional<RecoilFiles> files_;
    int gun_ = 0;
    int bullet_ = -1;
    QPointer<QWidget> xCheck_;
    QPointer<QWidget> yCheck_;
    QPointer<QWidget> xEdit_;
    QPointer<QWidget> yEdit_;
    QPointer<QWidget> pauseEdit_;
    QPointer<QWidget> bulletLabel_;
    QPointer<QWidget> gunPages_;
};

}  // namespace halvex::macro

#pragma once
// Takes the inventory of this PC into the observable snapshot. The reading runs
// on the worker pool; each finished stage is handed to the UI thread, which
// builds the records. Nothing here waits on the UI thread, so a caller that
// blocks the UI thread on one of these futures never sees it finish.
#include <memory>

#include <QFuture>
#include <QPointer>

#include "HardwareInfo.h"
#include "Models/Hardware/HardwareInfoSnapshot.h"

namespace velquist::models::hardware {

class HardwareInfoMapper {
public:
    // The program's one reader, created on first need with no WMI time-out.
    // Only the inventory tasks use it, one at a time.
    static velquist::hardware::HardwareInfo& Hardware();

    // Puts in the reader the next runs use (tests and the pages' tests).
    static void UseHardware(std::unique_ptr<velquist::hardware::HardwareInfo> reader);

    // One whole inventory; the result is the new snapshot, which becomes
    // CurrentSnapshot as soon as the first stage is in. A failing step is
    // logged, the later steps still run and every flag is set once its stage
    // has ended. Call it from the UI thread.
    static QFuture<HardwareInfoSnapshot*> CreateSnapshotAsync();

    // The latest snapshot; null before the first run.
    static HardwareInfoSnapshot* CurrentSnapshot();

    // Reads the graphics adapters again and refills CurrentSnapshot's Gpus in
    // place (creating an empty snapshot when there is none). False when the
    // read failed; never ends with an exception.
    static QFuture<bool> RefreshVideoControllerListAsync();
};

} // namespace velquist::models::hardware

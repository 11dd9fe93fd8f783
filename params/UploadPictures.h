// The upload window's pictures, drawn in code so the build needs no image files.
#pragma once

#include <QPixmap>

namespace UploadPictures {

QPixmap FailedStepIcon();  // 16 x 16, a white cross on a red disc
QPixmap DoneStepIcon();    // 16 x 16, a white tick on a green disc
QPixmap UploadPicture();   // 85 x 85, a parameter sheet flowing into a drive

}  // namespace UploadPictures

#pragma once
// The window's pictures, drawn for this program and compiled in as XPM images
// (app/images). Each button picture is a strip of two 16 x 16 images side by
// side: the normal one on the left, the one drawn while the control is
// disabled on the right. The returned icons carry both forms.
#include <QIcon>

namespace kvr {

QIcon RedTickPicture();      // the two file pickers
QIcon GreenTickPicture();    // Criticar
QIcon GlobePicture();        // Exporta Resultado
QIcon QuestionPicture();     // Ajuda
QIcon ClosePicture();        // Fechar
QIcon ProgramIcon();         // the window and the program, 32 x 32

}  // namespace kvr

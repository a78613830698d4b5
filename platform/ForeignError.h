#pragma once
// The errors that are not the system's own: the standard library's (a lack
// of memory, a container that cannot grow) or another library's, whose
// words are English and tell the user nothing. Each front turns such an
// error into one of the system's where a command ends, so it ends the
// command as every other error does: its Portuguese text in the error box
// or on standard error, the run failed, its outputs not put in place, its
// temporary files removed by the unwinding.
#include <exception>

#include "platform/Exception.h"

namespace kvr {

// The system's error that stands for `error`: "Memória insuficiente." for a
// lack of memory, else "Erro inesperado no programa." (the full stop is the
// message's, so every front shows the same text). It tells no place.
Exception ForeignError(const std::exception& error);

// Runs step and gives what it returns; a std::exception that is not the
// system's leaves it as ForeignError's. The system's errors, and what is no
// std::exception (the window's cancel), leave it unchanged.
template <typename Step>
decltype(auto) RaisingOwnErrors(Step&& step) {
  try {
    return step();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw ForeignError(e);
  }
}

}  // namespace kvr

/*
 * Picks a fixed text by the error's dynamic type, dropping its own what().
 */
#include "platform/ForeignError.h"

#include <new>

namespace kvr {

Exception ForeignError(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return Exception("Mem\xf3ria insuficiente.");
  return Exception("Erro inesperado no programa.");
}

}  // namespace kvr

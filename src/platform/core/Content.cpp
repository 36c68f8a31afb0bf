/*
 * Stores the content folder and owns a private implementation object, which is freed with the
 * library.
 */
#include "platform/core/Content.h"
namespace platform {
struct ContentLibrary::Impl {};
ContentLibrary::ContentLibrary(std::string folder) : _impl(std::make_unique<Impl>()), _folder(std::move(folder)) {}
ContentLibrary::~ContentLibrary() = default;
Result<void> ContentLibrary::BuildLevel(int, Scene&, std::vector<SceneObject*>&) { return Error{"todo"}; }
}

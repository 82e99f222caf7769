#pragma once
// A record that stores itself in ObjectStorage::Default() under its own type's full name:
//   struct Options : zk::StorageableObject<Options> { int volume = 5; static void Reflect(...); };
// Each derived type has its own file, so two kinds of record never overwrite each other.
#include "framework/storage/ObjectStorage.h"

namespace zk {

template <class Derived>
class StorageableObject {
public:
    virtual ~StorageableObject() = default;
    void Save() const { ObjectStorage::Default().Save(Self()); }
    // Refills this object from its file; false when there is none or it cannot be read.
    bool Load() { return ObjectStorage::Default().Overwrite(Self()); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace zk

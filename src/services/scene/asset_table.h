// Assets known by name (sprites, sound clips): one entry per name, made on first use, alive for the process.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vel {

// T has the fields `name` and `file` (relative to the asset folder).
template <class T>
class AssetTable {
  public:
    AssetTable(std::string folder, std::string extension)
        : folder_(std::move(folder)), extension_(std::move(extension)) {}

    // The asset called `name` (null for an empty name); its file is FOLDER/NAME.EXTENSION.
    T* get(const std::string& name) {
        if (name.empty()) return nullptr;
        auto it = table_.find(name);
        if (it != table_.end()) return it->second.get();
        auto a = std::make_unique<T>(T{name, folder_ + "/" + name + extension_});
        T* raw = a.get();
        table_.emplace(name, std::move(a));
        return raw;
    }
    // Every asset named so far, by name.
    std::vector<const T*> all() const {
        std::vector<const T*> out;
        for (auto& [n, a] : table_) out.push_back(a.get());
        return out;
    }

  private:
    std::string folder_, extension_;
    std::map<std::string, std::unique_ptr<T>> table_;
};

}  // namespace vel

#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/Exception.h"
#include "storage/cabinets/ICabinetLocator.h"
#include "storage/cabinets/MarkListFile.h"
#include "storage/catalog/ICatalog.h"

// A cabinet file could not be created (code 222).
class CabinetLocatorException : public Exception {
public:
    explicit CabinetLocatorException(const std::string& text) : Exception(text, 222) {}
};

// The cabinets of one catalog, and their mark lists ("cleaned.txt",
// "missing.txt", "extra.txt", "corrupted.txt", "to_be_cleaned.txt" in each
// item folder). Each list is read once per item folder and kept; changes are
// written through at the end of each marking call, each list file replaced
// whole by a temporary file and a rename. One thread at a time.
class CabinetLocator : public ICabinetLocator {
public:
    explicit CabinetLocator(CatalogPtr catalog);

    DataStreamPtr OpenCabinet(const CabinetInfo& cabinet) override;
    DataStreamPtr CreateCabinet(const CabinetInfo& cabinet) override;
    void RemoveCabinet(const CabinetInfo& cabinet) override;
    bool MarkCabinet(const CabinetInfo& cabinet, CabinetMark mark) override;
    void MarkCabinets(const std::vector<CabinetInfo>& cabinets, CabinetMark mark) override;
    bool IsCabinetMarked(const CabinetInfo& cabinet, CabinetMark mark) override;
    bool GetCabinetSize(const CabinetInfo& cabinet, int64_t* size) override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets(
        SearchScope scope, const std::shared_ptr<ICabinetEnumerationObserver>& observer) override;
    void RemoveAllCabinets() override;

private:
    struct CabinetMarkList {
        std::string fileName;
        bool convertsLegacyMarkers = false;
        std::string prefix;
        std::map<std::string, MarkedCabinetSet> cache;  // by item folder
    };

    MarkedCabinetSet& LoadMarkList(CabinetMarkList& list, const std::string& itemFolder);
    void ConvertLegacyMarkers(const CabinetMarkList& list, const std::string& itemFolder, MarkedCabinetSet& entries);
    void WriteMarkList(const CabinetMarkList& list, const std::string& itemFolder, const MarkedCabinetSet& entries);
    // Whether any list file was written.
    bool Mark(const std::vector<CabinetInfo>& cabinets, CabinetMark mark);
    CabinetMarkList* FindMarkList(CabinetMark mark);
    std::vector<CabinetInfo> WalkCabinets(const std::shared_ptr<ICabinetEnumerationObserver>& observer);

    CatalogPtr m_catalog;
    std::map<CabinetMark, CabinetMarkList> m_marks;
};

// Names the cabinet's path in its catalog.
std::string GetCabinetPath(const CabinetInfo& cabinet);

// A locator that, for a cabinet whose defragmentation was requested, falls
// back to the defragmented file ("_d") when the plain one is absent.
class DefragmentedCabinetLocatorDecorator : public ICabinetLocator {
public:
    explicit DefragmentedCabinetLocatorDecorator(std::unique_ptr<ICabinetLocator> inner);

    DataStreamPtr OpenCabinet(const CabinetInfo& cabinet) override;
    DataStreamPtr CreateCabinet(const CabinetInfo& cabinet) override { return m_inner->CreateCabinet(cabinet); }
    void RemoveCabinet(const CabinetInfo& cabinet) override;
    bool MarkCabinet(const CabinetInfo& cabinet, CabinetMark mark) override {
        return m_inner->MarkCabinet(cabinet, mark);
    }
    void MarkCabinets(const std::vector<CabinetInfo>& cabinets, CabinetMark mark) override {
        m_inner->MarkCabinets(cabinets, mark);
    }
    bool IsCabinetMarked(const CabinetInfo& cabinet, CabinetMark mark) override {
        return m_inner->IsCabinetMarked(cabinet, mark);
    }
    bool GetCabinetSize(const CabinetInfo& cabinet, int64_t* size) override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets(
        SearchScope scope, const std::shared_ptr<ICabinetEnumerationObserver>& observer) override {
        return m_inner->EnumerateCabinets(scope, observer);
    }
    void RemoveAllCabinets() override { m_inner->RemoveAllCabinets(); }

private:
    // The cabinet itself, or its "_d" form when requested and the plain file is absent.
    CabinetInfo Resolve(const CabinetInfo& cabinet);

    std::unique_ptr<ICabinetLocator> m_inner;
};

// The locator every cabinet tool uses: a CabinetLocator inside the decorator.
std::unique_ptr<ICabinetLocator> CreateCabinetLocator(const CatalogPtr& catalog);

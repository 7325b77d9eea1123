#pragma once

// Controllers: the structure the band order is built from and the record loop that walks a
// report's data.

#include "platform/core/WatchedRef.h"
#include "platform/core/Component.h"
#include "platform/data/DataSet.h"
#include "library/Vellum/VmReportTypes.h"
#include "library/VmExpr/VmExpr.h"

#include <unordered_map>
#include <vector>

class TVmGroup;

// Where one group stands in the record loop of a run; its controller keeps it.
struct TVmGroupState {
    TVmEvResult LastValue;
    bool HasValue = false;
    // The group breaks at the current record: its footer and header print.
    bool BreakFlag = false;
    bool HeaderOpen = false;
    // The page its header last printed on.
    int HeaderPage = 1;
};

// Walks the records of one source for a report or a controller band. Controllers form a tree
// along the masters of controller bands; groups hang on the controller of their master.
class TVmCustomController : public vp::Component {
    Q_OBJECT

public:
    // `host` is the report or controller band that creates and owns the controller.
    explicit TVmCustomController(vp::Component* host);
    ~TVmCustomController() override;

    vp::Component* Host() const { return m_host; }
    vp::Component* MasterLink() const { return m_masterLink; }
    // Accepts a report, a controller band or another controller; anything else, and the
    // controller itself, is ignored. Null clears.
    void SetMasterLink(vp::Component* master);
    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report) { m_ownerReport = report; }

    const std::vector<TVmCustomController*>& BeforeList() const { return m_beforeList; }
    const std::vector<TVmCustomController*>& AfterList() const { return m_afterList; }
    const std::vector<TVmGroup*>& GroupChain() const { return m_groupChain; }

    bool PrintIfEmpty() const { return m_printIfEmpty; }
    void SetPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    bool PrintBefore() const { return m_printBefore; }
    virtual void SetPrintBefore(bool on) { m_printBefore = on; }

    // Rebuilds the nested-controller lists and the group chain of this controller and of its
    // dependents, from the components of the host's owner and of the host.
    virtual void CollectDependents();
    // A report that is not a TVellum has no records: only the empty print.
    virtual void RunLoop();
    virtual void BeginRun();
    virtual void EndRun();
    virtual void PrintNestedAfter();
    virtual void PrintNestedBefore();
    virtual void PrintWhenEmpty();
    // Appends this controller's bands, and those of its nested controllers, in printing order.
    virtual void ListBands(std::vector<TVmCustomBand*>& order);
    virtual void ListDataSets() {}

    // Printables told each time this controller's detail band prints; from BeginRun to the
    // next BeginRun.
    void AddExpressionClient(TVmPrintable* client);
    void NotifyExpressionClients(int code);
    const std::vector<TVmPrintable*>& ExpressionClients() const { return m_expressionClients; }

    // Group breaks of the current record; whether any group broke.
    bool DetectGroupBreaks();
    void PrintGroupHeaders();
    void PrintGroupFooters();
    // Headers of open groups that asked for it, again at the top of a new page.
    void ReprintGroupHeaders();
    // The run state of a group of the chain.
    TVmGroupState& GroupState(const TVmGroup* group) { return m_groupStates[group]; }

    static bool IsOpenDataSet(const vp::DataSet* dataSet);
    // Closes the query, gives each parameter named in the environment its value, reopens.
    static void RefreshQueryParams(vp::DataSet* query, TVmEvEnvironment* environment);

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;
    // Emits `band` on the owner report; nothing without one.
    void Emit(TVmCustomBand* band) const;
    void ListGroupHeaders(std::vector<TVmCustomBand*>& order);
    void ListGroupFooters(std::vector<TVmCustomBand*>& order);
    void ListNested(const std::vector<TVmCustomController*>& list,
                    std::vector<TVmCustomBand*>& order);

private:
    void CollectDependents(int depth);
    // The groups after `index` restart with the outer one: computed, stored and due.
    void BreakFrom(size_t index);

    vp::Component* m_host;
    // References among bands and controllers keep watching their earlier targets: a band's
    // owning controller and the lists of dependents rely on those notifications too.
    vp::WatchedRef<vp::Component> m_masterLink{this, vp::WatchRelease::Never};
    TCustomVellum* m_ownerReport = nullptr;
    std::vector<TVmCustomController*> m_beforeList;
    std::vector<TVmCustomController*> m_afterList;
    std::vector<TVmGroup*> m_groupChain;
    std::unordered_map<const TVmGroup*, TVmGroupState> m_groupStates;
    std::vector<TVmPrintable*> m_expressionClients;
    // Set while group headers or footers print: a page change in the middle of them reprints
    // nothing, the group bands being printed are what the new page shows.
    int m_groupBandsPrinting = 0;
    bool m_printIfEmpty = true;
    bool m_printBefore = false;
};

// A controller with a dataset and its header, detail and footer bands.
class TVmController : public TVmCustomController {
    Q_OBJECT

public:
    explicit TVmController(vp::Component* host);

    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    TVmCustomBand* HeaderBand() const { return m_headerBand; }
    void SetHeaderBand(TVmCustomBand* band);
    TVmCustomBand* DetailBand() const { return m_detailBand; }
    void SetDetailBand(TVmCustomBand* band);
    TVmCustomBand* FooterBand() const { return m_footerBand; }
    void SetFooterBand(TVmCustomBand* band);

    TVmOnNeedDataEvent OnNeedData;
    int DetailCounter = 0;
    bool QueryRefresh = false;

    void ListBands(std::vector<TVmCustomBand*>& order) override;
    void ListDataSets() override;
    void RunLoop() override;
    void BeginRun() override;
    void PrintWhenEmpty() override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    vp::WatchedRef<vp::DataSet> m_dataSet{this, vp::WatchRelease::Never};
    vp::WatchedRef<TVmCustomBand> m_headerBand{this, vp::WatchRelease::Never};
    vp::WatchedRef<TVmCustomBand> m_detailBand{this, vp::WatchRelease::Never};
    vp::WatchedRef<TVmCustomBand> m_footerBand{this, vp::WatchRelease::Never};
};

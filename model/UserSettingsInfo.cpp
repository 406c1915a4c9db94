#include "model/UserSettingsInfo.h"

const char kDefaultUserViewName[] = "Default View";

UserSettingsView UserSettingsView::MakeDefault() {
    UserSettingsView view;
    // Account, partner and machine names, last successful session, last
    // status, used storage, 28-day colour bar, client version, errors and
    // selected size of the last session.
    view.Columns = std::vector<std::string>{"AN", "AR", "MN", "TL", "T0",
                                            "US", "TB", "VN", "T7", "T3"};
    view.RecordCount = 40;
    view.Mode = UserViewMode::Standard;
    return view;
}

void UserSettingsView::ApplySpecified(const UserSettingsView& source) {
    ApplyIfSpecified(Columns, source.Columns);
    ApplyIfSpecified(SortColumns, source.SortColumns);
    ApplyIfSpecified(StatisticsFilter, source.StatisticsFilter);
    ApplyIfSpecified(NormalStatisticsFilter, source.NormalStatisticsFilter);
    ApplyIfSpecified(RecordCount, source.RecordCount);
    ApplyIfSpecified(PartnerId, source.PartnerId);
    ApplyIfSpecified(Mode, source.Mode);
}

void UserSettingsInfo::ApplySpecified(const UserSettingsInfo& source) {
    ApplyIfSpecified(UserId, source.UserId);
    ApplyIfSpecified(Name, source.Name);
    ApplyIfSpecified(Type, source.Type);
    ApplyIfSpecified(Current, source.Current);
    if (source.View.IsPresent() && &source != this) {
        if (!View.IsPresent()) {
            View = UserSettingsView::MakeDefault();
        }
        View.Value().ApplySpecified(source.View.Value());
    }
}

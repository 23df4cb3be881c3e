#pragma once
// The two questions of the IFC property synchronisation, on the add-ons' question
// dialog: whether an element whose synced properties the user changed stays
// synchronised, and whether a conflicting property is derived from the composite.

namespace KorvexBase {

enum class CustomizedAnswer { Closed, Desync, KeepSynced };
enum class ConflictAnswer { Closed, Desync, Derive };

CustomizedAnswer AskCustomizedProperty();
// `remember` receives the check box (false when the dialog was closed).
ConflictAnswer AskConflictingProperty(bool& remember);

} // namespace KorvexBase

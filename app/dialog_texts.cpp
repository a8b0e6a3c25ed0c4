/*
 * Keeps the wording of the save, close and quit dialogs in twenty languages and matches a dialog's
 * answer against it. A caller picks one set with dialogTexts(), shows its captions as buttons, and
 * later hands the same caption back to isAnswer() with the text the dialog returned. Both
 * functions work on constant data and change nothing, so they need no lock and no order between
 * calls. The entries are positional: a new text goes into the same place in every language, in the
 * order of the DialogTexts members.
 */
#include "app/dialog_texts.h"

#include <array>
#include <utility>

#include "core/text.h"

namespace cuvelo::app {

namespace {

// One entry per language of the UI, in the order of its settings selector. The German texts are
// the program's original ones, word for word.
const std::array<std::pair<std::string_view, DialogTexts>, 20> kTexts{{
    {"EN",
     {"Save Cuvelo as...", "Unsaved changes", "Do you want to save before quitting?",
      "Do you want to save the changes?", "Quit without saving?",
      "All changes will be lost.\nReally quit?", "Close without saving?",
      "All changes will be lost.\nReally close without saving?", "Yes", "No", "Cancel"}},
    {"DE",
     {"Cuvelo speichern unter...", "Ungespeicherte Änderungen",
      "Möchten Sie vor dem Beenden speichern?", "Möchten Sie die Änderungen speichern?",
      "Ohne Speichern beenden?", "Alle Änderungen gehen verloren.\nWirklich beenden?",
      "Ohne Speichern schließen?",
      "Alle Änderungen gehen verloren.\nWirklich ohne Speichern schließen?", "Ja", "Nein",
      "Abbrechen"}},
    {"ES",
     {"Guardar Cuvelo como...", "Cambios sin guardar", "¿Desea guardar antes de salir?",
      "¿Desea guardar los cambios?", "¿Salir sin guardar?",
      "Se perderán todos los cambios.\n¿Salir de verdad?", "¿Cerrar sin guardar?",
      "Se perderán todos los cambios.\n¿Cerrar de verdad sin guardar?", "Sí", "No", "Cancelar"}},
    {"PT",
     {"Guardar Cuvelo como...", "Alterações não guardadas", "Deseja guardar antes de sair?",
      "Deseja guardar as alterações?", "Sair sem guardar?",
      "Todas as alterações serão perdidas.\nSair mesmo assim?", "Fechar sem guardar?",
      "Todas as alterações serão perdidas.\nFechar mesmo sem guardar?", "Sim", "Não", "Cancelar"}},
    {"FR",
     {"Enregistrer Cuvelo sous...", "Modifications non enregistrées",
      "Voulez-vous enregistrer avant de quitter ?", "Voulez-vous enregistrer les modifications ?",
      "Quitter sans enregistrer ?", "Toutes les modifications seront perdues.\nVraiment quitter ?",
      "Fermer sans enregistrer ?",
      "Toutes les modifications seront perdues.\nVraiment fermer sans enregistrer ?", "Oui", "Non",
      "Annuler"}},
    {"IT",
     {"Salva Cuvelo come...", "Modifiche non salvate", "Vuoi salvare prima di uscire?",
      "Vuoi salvare le modifiche?", "Uscire senza salvare?",
      "Tutte le modifiche andranno perse.\nUscire davvero?", "Chiudere senza salvare?",
      "Tutte le modifiche andranno perse.\nChiudere davvero senza salvare?", "Sì", "No",
      "Annulla"}},
    {"NL",
     {"Cuvelo opslaan als...", "Niet-opgeslagen wijzigingen", "Wilt u opslaan voor het afsluiten?",
      "Wilt u de wijzigingen opslaan?", "Afsluiten zonder opslaan?",
      "Alle wijzigingen gaan verloren.\nEcht afsluiten?", "Sluiten zonder opslaan?",
      "Alle wijzigingen gaan verloren.\nEcht sluiten zonder opslaan?", "Ja", "Nee", "Annuleren"}},
    {"FI",
     {"Tallenna Cuvelo nimellä...", "Tallentamattomia muutoksia",
      "Haluatko tallentaa ennen lopettamista?", "Haluatko tallentaa muutokset?",
      "Lopetetaanko tallentamatta?", "Kaikki muutokset menetetään.\nLopetetaanko todella?",
      "Suljetaanko tallentamatta?",
      "Kaikki muutokset menetetään.\nSuljetaanko todella tallentamatta?", "Kyllä", "Ei",
      "Peruuta"}},
    {"SV",
     {"Spara Cuvelo som...", "Osparade ändringar", "Vill du spara innan du avslutar?",
      "Vill du spara ändringarna?", "Avsluta utan att spara?",
      "Alla ändringar går förlorade.\nVill du verkligen avsluta?", "Stäng utan att spara?",
      "Alla ändringar går förlorade.\nVill du verkligen stänga utan att spara?", "Ja", "Nej",
      "Avbryt"}},
    {"DK",
     {"Gem Cuvelo som...", "Ikke-gemte ændringer", "Vil du gemme, før du afslutter?",
      "Vil du gemme ændringerne?", "Afslut uden at gemme?",
      "Alle ændringer går tabt.\nVil du virkelig afslutte?", "Luk uden at gemme?",
      "Alle ændringer går tabt.\nVil du virkelig lukke uden at gemme?", "Ja", "Nej", "Annuller"}},
    {"CZ",
     {"Uložit Cuvelo jako...", "Neuložené změny", "Chcete před ukončením uložit?",
      "Chcete uložit změny?", "Ukončit bez uložení?",
      "Všechny změny budou ztraceny.\nOpravdu ukončit?", "Zavřít bez uložení?",
      "Všechny změny budou ztraceny.\nOpravdu zavřít bez uložení?", "Ano", "Ne", "Zrušit"}},
    {"SK",
     {"Uložiť Cuvelo ako...", "Neuložené zmeny", "Chcete pred ukončením uložiť?",
      "Chcete uložiť zmeny?", "Ukončiť bez uloženia?", "Všetky zmeny sa stratia.\nNaozaj ukončiť?",
      "Zavrieť bez uloženia?", "Všetky zmeny sa stratia.\nNaozaj zavrieť bez uloženia?", "Áno",
      "Nie", "Zrušiť"}},
    {"HR",
     {"Spremi Cuvelo kao...", "Nespremljene promjene", "Želite li spremiti prije izlaska?",
      "Želite li spremiti promjene?", "Izaći bez spremanja?",
      "Sve promjene bit će izgubljene.\nStvarno izaći?", "Zatvoriti bez spremanja?",
      "Sve promjene bit će izgubljene.\nStvarno zatvoriti bez spremanja?", "Da", "Ne", "Odustani"}},
    {"HU",
     {"Cuvelo mentése másként...", "Mentetlen módosítások", "Szeretne menteni kilépés előtt?",
      "Szeretné menteni a módosításokat?", "Kilépés mentés nélkül?",
      "Minden módosítás elvész.\nBiztosan kilép?", "Bezárás mentés nélkül?",
      "Minden módosítás elvész.\nBiztosan bezárja mentés nélkül?", "Igen", "Nem", "Mégse"}},
    {"RO",
     {"Salvează Cuvelo ca...", "Modificări nesalvate", "Doriți să salvați înainte de ieșire?",
      "Doriți să salvați modificările?", "Ieșiți fără să salvați?",
      "Toate modificările se vor pierde.\nSigur ieșiți?", "Închideți fără să salvați?",
      "Toate modificările se vor pierde.\nSigur închideți fără să salvați?", "Da", "Nu",
      "Anulează"}},
    {"EL",
     {"Αποθήκευση Cuvelo ως...", "Μη αποθηκευμένες αλλαγές",
      "Θέλετε να αποθηκεύσετε πριν από την έξοδο;", "Θέλετε να αποθηκεύσετε τις αλλαγές;",
      "Έξοδος χωρίς αποθήκευση;", "Όλες οι αλλαγές θα χαθούν.\nΣίγουρα έξοδος;",
      "Κλείσιμο χωρίς αποθήκευση;",
      "Όλες οι αλλαγές θα χαθούν.\nΣίγουρα κλείσιμο χωρίς αποθήκευση;", "Ναι", "Όχι", "Άκυρο"}},
    {"KO",
     {"다른 이름으로 Cuvelo 저장...", "저장되지 않은 변경 사항", "종료하기 전에 저장하시겠습니까?",
      "변경 사항을 저장하시겠습니까?", "저장하지 않고 종료하시겠습니까?",
      "모든 변경 사항이 사라집니다.\n정말 종료하시겠습니까?", "저장하지 않고 닫으시겠습니까?",
      "모든 변경 사항이 사라집니다.\n정말 저장하지 않고 닫으시겠습니까?", "예", "아니요", "취소"}},
    {"JA",
     {"Cuvelo に名前を付けて保存...", "未保存の変更", "終了する前に保存しますか?",
      "変更を保存しますか?", "保存せずに終了しますか?",
      "すべての変更が失われます。\n本当に終了しますか?", "保存せずに閉じますか?",
      "すべての変更が失われます。\n本当に保存せずに閉じますか?", "はい", "いいえ", "キャンセル"}},
    {"ZH",
     {"将 Cuvelo 另存为...", "未保存的更改", "退出前是否保存?", "是否保存更改?", "不保存就退出?",
      "所有更改都将丢失。\n确定退出吗?", "不保存就关闭?", "所有更改都将丢失。\n确定不保存就关闭吗?",
      "是", "否", "取消"}},
    {"PL",
     {"Zapisz Cuvelo jako...", "Niezapisane zmiany", "Czy zapisać przed zakończeniem?",
      "Czy zapisać zmiany?", "Zakończyć bez zapisywania?",
      "Wszystkie zmiany zostaną utracone.\nNa pewno zakończyć?", "Zamknąć bez zapisywania?",
      "Wszystkie zmiany zostaną utracone.\nNa pewno zamknąć bez zapisywania?", "Tak", "Nie",
      "Anuluj"}},
}};

}  // namespace

// The reference points into the static table, and its views point at string literals, so a caller
// may keep both for as long as the program runs. Nothing in the result refers to `language`, which
// may be a temporary.
const DialogTexts& dialogTexts(std::string_view language) {
  // The codes in the table are upper case, so only the input needs folding: "de" and "De" both
  // become "DE". Nothing is trimmed or cut off, so "de-AT" becomes "DE-AT", equals no entry and
  // ends in the fallback below, as an empty code does.
  const std::string code = core::toUpperAscii(language);
  // The binding has to be a reference: the function returns a reference to `texts`, and with a
  // copy made for each round of the loop it would dangle after the return. A linear search is
  // enough for twenty entries that are looked up when a dialog is about to open.
  for (const auto& [name, texts] : kTexts) {
    // The whole code has to match; a prefix such as "D" selects neither DE nor DK.
    if (name == code) return texts;
  }
  // The fallback is found by position: index 0 is EN and index 1 is DE. Inserting an entry before
  // DE or sorting the table would silently change the language that unknown codes get, so a new
  // language goes after it or this index changes too.
  return kTexts[1].second;
}

// Only `caption` is folded here. The answer must arrive trimmed and in lower case, and `german`
// and `english` must be written in lower case by the caller, because they are compared as they
// are. With the French caption "Oui", the answers "oui", "ja" and "yes" all count as that button,
// while "Oui" itself does not.
bool isAnswer(const std::string& answer, std::string_view caption, std::string_view german,
              std::string_view english) {
  // An empty answer is no button. Without this line it would equal an empty caption or an empty
  // word passed by the caller, and a dialog that was dismissed could pass for a choice.
  if (answer.empty()) return false;
  // The caption is folded for ASCII letters only, so the first letter of "Áno" stays a capital.
  // The answer therefore has to be folded by the same rule; folding it with full Unicode rules
  // would give "áno", which differs from the caption's "Áno". The two fixed words are plain ASCII
  // and do not depend on this.
  return answer == core::toLowerAscii(caption) || answer == german || answer == english;
}

}  // namespace cuvelo::app

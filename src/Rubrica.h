// Rubrica: the phone book, persons filed by surname, with its listing and lookup.
#ifndef RUBRICA_RUBRICA_H
#define RUBRICA_RUBRICA_H

#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "Persona.h"

// A multimap, so that persons sharing a surname are all kept, in the order
// they were added.
using Rubrica = std::multimap<std::string, Persona>;

inline void aggiungi(Rubrica& rubrica, const Persona& persona) {
  rubrica.insert(std::pair<std::string, Persona>(persona.cognome, persona));
}

// Writes each stored surname on a line of its own, in key order.
inline void elenca(const Rubrica& rubrica, std::ostream& uscita) {
  for (const auto& voce : rubrica) {
    uscita << voce.second.cognome << std::endl;
  }
}

// Reports the first person added under exactly this surname. find() may pick
// any of several equal keys; lower_bound() always gives the first.
inline void cerca(const Rubrica& rubrica, const std::string& cognome, std::ostream& uscita) {
  const auto voce = rubrica.lower_bound(cognome);
  if (voce != rubrica.end() && voce->first == cognome) {
    uscita << "Trovato: " << voce->second.nome << std::endl;
  } else {
    uscita << "Non trovato" << std::endl;
  }
}

#endif

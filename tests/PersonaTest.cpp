// Unit tests of Persona: which argument is which, empty names, copies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Persona.h"

TEST(PersonaTest, FirstArgumentIsNome) {
  struct Nomi {
    const char* perche;
    const char* nome;
    const char* cognome;
  };
  const std::vector<Nomi> casi = {
      {"both names given", "Pinco", "Pallino"},
      {"an empty nome stays empty", "", "Pallino"},
      {"an empty cognome stays empty", "Pinco", ""},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.perche);
    const Persona persona(caso.nome, caso.cognome);
    EXPECT_EQ(persona.nome, caso.nome);
    EXPECT_EQ(persona.cognome, caso.cognome);
  }
}

TEST(PersonaTest, CopyIsIndependentOfItsSource) {
  auto originale = std::make_unique<Persona>("Tizio", "Caio");
  Persona copia(*originale);

  copia.nome = "Sempronio";
  EXPECT_EQ(originale->nome, "Tizio");
  EXPECT_EQ(originale->cognome, "Caio");

  // Under AddressSanitizer, a copy that shared its source's storage fails here.
  originale.reset();
  EXPECT_EQ(copia.nome, "Sempronio");
  EXPECT_EQ(copia.cognome, "Caio");
}

// Unit tests of Persona: which argument is which, copies, empty names.
#include <gtest/gtest.h>

#include <memory>

#include "Persona.h"

TEST(PersonaTest, FirstArgumentIsNome) {
  const Persona persona("Pinco", "Pallino");
  EXPECT_EQ(persona.nome, "Pinco");
  EXPECT_EQ(persona.cognome, "Pallino");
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

TEST(PersonaTest, EmptyNamesStayEmpty) {
  const Persona senza_nome("", "Pallino");
  EXPECT_EQ(senza_nome.nome, "");
  EXPECT_EQ(senza_nome.cognome, "Pallino");

  const Persona senza_cognome("Pinco", "");
  EXPECT_EQ(senza_cognome.nome, "Pinco");
  EXPECT_EQ(senza_cognome.cognome, "");
}
